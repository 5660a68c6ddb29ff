-- Script functions scheduled on the engine scheduler are called through their handler references.
local director = cc.Director:getInstance()
assert(rawequal(director, cc.Director:getInstance()))
local scheduler = director:getScheduler()
assert(tolua.type(scheduler) == "cc.Scheduler")

local ticks = {}
local id = scheduler:scheduleScriptFunc(function(dt) ticks[#ticks + 1] = dt end, 0, false)
assert(type(id) == "number" and id > 0)
for _ = 1, 4 do test_native.frame(0.25) end
assert(#ticks >= 3, "called every frame once the clock runs: " .. #ticks)
for i = 2, #ticks do assert(math.abs(ticks[i] - 0.25) < 1e-6, "dt " .. ticks[i]) end

scheduler:unscheduleScriptEntry(id)
local count = #ticks
test_native.frame(0.25)
assert(#ticks == count, "an ended entry is not called again")

-- An erroring scheduled function does not stop the frame or other entries.
local good = 0
local bad = scheduler:scheduleScriptFunc(function() error("scheduled failure on purpose") end, 0, false)
local okId = scheduler:scheduleScriptFunc(function() good = good + 1 end, 0, false)
for _ = 1, 3 do test_native.frame(0.25) end
assert(good >= 2)
scheduler:unscheduleScriptEntry(bad)
scheduler:unscheduleScriptEntry(okId)

assert(scheduler:scheduleScriptFunc(42, 0, false) == nil, "no function, no entry")

local interval = director:getAnimationInterval()
director:setAnimationInterval(1 / 30)
assert(math.abs(director:getAnimationInterval() - 1 / 30) < 1e-6)
director:setAnimationInterval(interval)

local scene = cc.Scene.create()
director:runWithScene(scene)
assert(rawequal(director:getRunningScene(), scene))
local files = cc.FileUtils:getInstance()
assert(tolua.type(files) == "cc.FileUtils")
assert(files:isFileExist(TEST_DIR .. "/scheduler.lua"))
assert(not files:isFileExist(TEST_DIR .. "/missing.lua"))
assert(files:fullPathForFilename(TEST_DIR .. "/scheduler.lua") == TEST_DIR .. "/scheduler.lua")
assert(type(files:getWritablePath()) == "string")
return true
