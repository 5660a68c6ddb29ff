-- Helpers of the end-to-end test scripts: the "test" block of config.json, a results table written
-- as JSON, a deadline in seconds of frames, and ending the program through the Director.
local cjson = require "cjson"

local testlib = { results = {} }

local function readFile(path)
  local file = path and io.open(path, "rb")
  if not file then return nil end
  local text = file:read("*a")
  file:close()
  return text
end

-- The "test" block of the project's config.json (an empty table without one).
function testlib.settings()
  local text = readFile(cc.FileUtils:getInstance():fullPathForFilename("config.json"))
  local ok, document = pcall(cjson.decode, text or "")
  if ok and type(document) == "table" and type(document.test) == "table" then return document.test end
  return {}
end

-- Writes the results as results.json into `folder` (the writable path by default).
function testlib.write(folder)
  folder = folder or cc.FileUtils:getInstance():getWritablePath()
  local file, problem = io.open(folder .. "results.json", "wb")
  if not file then return false, problem end
  file:write(cjson.encode(testlib.results))
  file:close()
  return true
end

-- Writes the results and ends the program's loop.
function testlib.finish()
  testlib.write()
  cc.Director:getInstance():endToLua()
end

-- Calls fn(dt, frame) every frame until it answers true.
function testlib.everyFrame(fn)
  local scheduler = cc.Director:getInstance():getScheduler()
  local frame, entry = 0, nil
  entry = scheduler:scheduleScriptFunc(function(dt)
    frame = frame + 1
    if fn(dt, frame) then scheduler:unscheduleScriptEntry(entry) end
  end, 0, false)
end

-- Ends the program with results.timeout = true when it still runs after `seconds` of frames.
function testlib.deadline(seconds)
  local elapsed = 0
  testlib.everyFrame(function(dt)
    elapsed = elapsed + dt
    if elapsed < seconds then return false end
    testlib.results.timeout = true
    testlib.finish()
    return true
  end)
end

return testlib
