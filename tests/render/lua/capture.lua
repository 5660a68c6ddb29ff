-- captureScreenWithArea: always false; the handler hears the outcome on a later frame.
local writable = cc.FileUtils:getInstance():getWritablePath()

local answer
assert(captureScreenWithArea({x = 0, y = 0, width = 8, height = 6}, "lua-shot.png",
    function(ok, path) answer = {ok, path} end) == false, "false even when it works")
assert(test_frames_until(function() return answer ~= nil end), "the handler was called")
assert(answer[1] == true and answer[2] == writable .. "lua-shot.png", "answer " .. tostring(answer[2]))

-- Wrong counts and handlers that are no function: false, and nothing starts.
local results = {
    captureScreenWithArea({}, "a.png"),
    captureScreenWithArea({}, "a.png", function() end, 4),
    captureScreenWithArea({}, "a.png", 5),
    captureScreenWithArea({}, "a.png", "function"),
}
for i, result in ipairs(results) do assert(result == false, "call " .. i) end
test_frame(3)
assert(not cc.FileUtils:getInstance():isFileExist(writable .. "a.png"), "nothing captured")

-- A rectangle that is not a table reads as no pixels: the engine's save refuses it.
local empty
captureScreenWithArea("not a table", 42, function(ok, path) empty = {ok, path} end)
assert(test_frames_until(function() return empty ~= nil end), "answered")
assert(empty[1] == false and empty[2] == writable .. "42", "a number is a file name: " .. tostring(empty[2]))
return true
