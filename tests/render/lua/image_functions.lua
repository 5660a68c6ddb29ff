-- loadImageByte / checkData / cleanImageByte / convertToGraySprite / convertToNormalSprite.
-- TEST_DIR holds pic.png (3 x 2: top row red, green, blue; bottom row white, black, (9, 8, 7, 128))
-- and broken.png.
local pic = TEST_DIR .. "pic.png"

local function pixel(x, y)
    return table.concat({checkData(x, y)}, ",")
end

assert(loadImageByte(pic) == true, "first load")
assert(loadImageByte(pic) == false, "the held path loads once")
local reads = {
    {0, 0, "255,255,255,255"}, {1, 0, "0,0,0,255"}, {2, 0, "9,8,7,128"},
    {0, 1, "255,0,0,255"}, {2, 1, "0,0,255,255"},
    {3, 0, "0,0,0,0"}, {-1, 0, "0,0,0,0"}, {0, 2, "0,0,0,0"}, {0, -1, "0,0,0,0"},
    {0 / 0, 0, "0,0,0,0"}, {1e300, 0, "0,0,0,0"}, {"1", "0", "0,0,0,255"},
}
for _, r in ipairs(reads) do
    assert(pixel(r[1], r[2]) == r[3], ("checkData(%s, %s) = %s"):format(tostring(r[1]), tostring(r[2]), pixel(r[1], r[2])))
end
assert(select("#", checkData(0)) == 0, "one argument: nothing")
assert(select("#", checkData(0, 0, 0)) == 0, "three arguments: nothing")

-- Count and kind rules of loadImageByte.
assert(loadImageByte() == false and loadImageByte(pic, pic) == false, "counts")
assert(loadImageByte("") == false and loadImageByte({}) == false, "empty or not a text")

-- A failed load of another file: every read is 0 and the held path still refuses.
assert(loadImageByte(TEST_DIR .. "broken.png") == false, "broken")
assert(pixel(0, 0) == "0,0,0,0", "zeros after a failed load")
assert(loadImageByte(pic) == false, "the held path still refuses")
assert(select("#", cleanImageByte()) == 0, "clean returns nothing")
assert(pixel(0, 1) == "0,0,0,0", "zeros after clean")
assert(loadImageByte(pic) == true, "loads again after clean")
assert(pixel(0, 1) == "255,0,0,255", "readable again")

-- The program switches.
local node = cc.Node:create()
local sprite = cc.Sprite:create(pic)
assert(tolua.type(sprite) == "cc.Sprite", "cc.Sprite.create")
for _, convert in ipairs({convertToGraySprite, convertToNormalSprite}) do
    assert(convert(node) == true, "a node")
    assert(convert(sprite) == true, "a sprite")
    assert(convert() == false and convert(node, 1) == false, "counts")
    assert(convert(1) == false and convert({}) == false and convert(nil) == false, "not a node")
end
-- A destroyed node is no node.
local doomed = cc.Node:create()
test_frame()  -- the autorelease pool lets it go
assert(convertToGraySprite(doomed) == false, "destroyed node")
return true
