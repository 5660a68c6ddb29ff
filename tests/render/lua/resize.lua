-- reSizeGivenFile and the global function it calls later. TEST_DIR holds wide.png (200 x 100).
local wide = TEST_DIR .. "wide.png"
local calls = {}
function onResized(saved, destination)
    calls[#calls + 1] = {saved, destination}
end
local files = cc.FileUtils:getInstance()

-- Three arguments, or a size below 1: nothing at all.
assert(select("#", reSizeGivenFile(wide, TEST_DIR .. "never.png", "onResized")) == 0, "no result")
reSizeGivenFile(wide, TEST_DIR .. "never.png", "onResized", 0.5)
reSizeGivenFile(TEST_DIR .. "missing.png", TEST_DIR .. "never.png", "onResized", 10)
reSizeGivenFile(wide, TEST_DIR .. "never.png", {}, 10)
test_frame(3)
assert(#calls == 0 and not files:isFileExist(TEST_DIR .. "never.png"), "nothing was done")

assert(select("#", reSizeGivenFile(wide, TEST_DIR .. "small.png", "onResized", 50)) == 0, "no result")
assert(test_frames_until(function() return #calls == 1 end), "the function was called")
assert(calls[1][1] == files:getWritablePath() .. "tmp.png", "saved path " .. calls[1][1])
assert(calls[1][2] == TEST_DIR .. "small.png", "destination")
assert(files:isFileExist(TEST_DIR .. "small.png") and not files:isFileExist(calls[1][1]), "moved")

-- A function that raises an error, and a global that is no function: the file is moved all the same.
function failingResize() error("resize handler failed") end
reSizeGivenFile(wide, TEST_DIR .. "failing.png", "failingResize", 20)
notAFunction = 5
reSizeGivenFile(wide, TEST_DIR .. "plain.png", "notAFunction", 20)
assert(test_frames_until(function()
    return files:isFileExist(TEST_DIR .. "failing.png") and files:isFileExist(TEST_DIR .. "plain.png")
end), "both moved")
assert(#calls == 1, "onResized was not called again")
return true
