-- CirCleBy:create and the action running on a node, one step per frame (interval 1/60).
assert(type(CirCleBy) == "table" and type(CirCleBy.create) == "function", "class table")

local scene = cc.Scene:create()
cc.Director:getInstance():runWithScene(scene)

local function run(action, frames)
    local node = cc.Node:create()
    scene:addChild(node)
    node:setPosition(-500, -500)
    node:runAction(action)
    test_frame(frames)
    local x, y = node:getPosition()
    node:removeFromParent()
    return x, y
end
local function near(a, b) return math.abs(a - b) < 1e-2 end

local action = CirCleBy:create(1, {x = 100, y = 100}, 50)
assert(tolua.type(action) == "cc.CircleBy", "type " .. tostring(tolua.type(action)))
local x, y = run(action, 60)
assert(near(x, 100) and near(y, 150), ("after 60 frames: %f, %f"):format(x, y))

-- The centre: anything but a table is (0, 0); a missing field reads 0; numeric texts are numbers.
x, y = run(CirCleBy:create(1, "not a table", 10), 15)
assert(near(x, 10) and near(y, 0), ("no table: %f, %f"):format(x, y))
x, y = run(CirCleBy:create("1", {x = 5}, "10"), 15)
assert(near(x, 15) and near(y, 0), ("no y: %f, %f"):format(x, y))

-- Counts: exactly the class table and three arguments.
assert(CirCleBy:create(1, {x = 0, y = 0}) == nil, "two arguments")
assert(CirCleBy:create(1, {x = 0, y = 0}, 5, 6) == nil, "four arguments")
assert(CirCleBy:create(-1, {x = 0, y = 0}, 5) == nil, "negative duration")
return true
