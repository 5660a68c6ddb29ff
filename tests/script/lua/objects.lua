-- Engine objects: one user datum per object, types from the dynamic class, cleared when destroyed.
local node = cc.Node.create()
node:retain()
test_native.frame()                      -- the pool lets go; the script's retain keeps the node
assert(node:getReferenceCount() == 1)

local child = cc.Node.create()
child:setName("kid")
node:addChild(child)
assert(rawequal(node:getChildByName("kid"), child), "the same object gives the same user datum")

local scene = cc.Scene.create()
scene:setName("scene-child")
node:addChild(scene)
local found = node:getChildByName("scene-child")
assert(tolua.type(found) == "cc.Scene", "a Scene pushed where a Node is expected keeps its own type")

node:release()                           -- destroyed now; its children lose their parent's reference
assert(select("#", node:getName()) == 0, "a destroyed object's methods return nothing")
assert(select("#", node:getReferenceCount()) == 0)
node:setName("ignored")                  -- and change nothing (no crash)
node:retain()
node:release()
assert(child:getName() == "kid", "the pool still holds the child until the frame ends")
test_native.frame()
assert(select("#", child:getName()) == 0, "the child went with the frame's pool")
assert(select("#", found:getName()) == 0)

-- A script gives back only the references it took: a release beyond its retains is refused, so the
-- object that the pool (or a parent, or the Director) still holds is not freed under it.
local held = cc.Node.create()
held:retain()
held:retain()
held:release()
held:release()
held:release()                           -- refused: both retains were given back
held:release()                           -- refused
assert(held:getReferenceCount() == 1, "only the pool's reference is left")
cc.Director:getInstance():release()      -- refused: the script never retained the Director
assert(cc.Director:getInstance():getReferenceCount() >= 1)
test_native.frame()                      -- the pool lets go of the node: no double release
assert(select("#", held:getName()) == 0, "the node went with the frame's pool")

-- Methods called on other kinds of values return nothing.
assert(select("#", cc.Node.getName(42)) == 0)
assert(select("#", cc.Node.getName(cc.Director:getInstance())) == 0)
assert(select("#", cc.Node.getName(io.stdout)) == 0)

-- A new object made afterwards (perhaps at the same address) is a fresh, live user datum.
local other = cc.Node.create()
assert(other:getName() == "")
other:setPosition(3, 4)
local x, y = other:getPosition()
assert(x == 3 and y == 4)
other:setPosition({ x = 5, y = 6 })
x, y = other:getPosition()
assert(x == 5 and y == 6)
other:setContentSize({ width = 10, height = 20 })
local size = other:getContentSize()
assert(size.width == 10 and size.height == 20)
other:setOpacity(0 / 0)                  -- NaN and out-of-range numbers are clamped, not undefined
other:setOpacity(1e300)
other:setColor({ r = -5, g = 300, b = 0 / 0 })
return true
