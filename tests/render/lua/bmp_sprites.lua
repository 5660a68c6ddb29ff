-- createSpriteWithBMPFile / createSpriteFrameWithBMPFile. TEST_DIR holds face.bmp (good) and bad.bmp.
local face = TEST_DIR .. "face.bmp"

local sprite = createSpriteWithBMPFile(face)
assert(tolua.type(sprite) == "cc.Sprite", "a sprite: " .. tostring(tolua.type(sprite)))
local size = sprite:getContentSize()
assert(size.width == 96 and size.height == 96, "96 x 96")

-- Extra arguments are ignored; a second call gives another object (on the same texture).
local again = createSpriteWithBMPFile(face, "ignored", 3)
assert(tolua.type(again) == "cc.Sprite" and again ~= sprite, "a second sprite")

local frame = createSpriteFrameWithBMPFile(face)
assert(tolua.type(frame) == "cc.SpriteFrame", "a frame: " .. tostring(tolua.type(frame)))

-- Failures give exactly one nil.
local failures = {
    {"missing file", TEST_DIR .. "missing.bmp"},
    {"not a bmp", TEST_DIR .. "bad.bmp"},
    {"a table", {}},
    {"a number naming no file", 12345},
}
for _, case in ipairs(failures) do
    assert(select("#", createSpriteWithBMPFile(case[2])) == 1, case[1] .. ": one result")
    assert(createSpriteWithBMPFile(case[2]) == nil, case[1] .. ": sprite nil")
    assert(createSpriteFrameWithBMPFile(case[2]) == nil, case[1] .. ": frame nil")
end
assert(select("#", createSpriteWithBMPFile()) == 1 and createSpriteWithBMPFile() == nil, "no argument: nil")
assert(createSpriteFrameWithBMPFile() == nil, "no argument: nil frame")

-- Kept for the native side, which checks the texture's holders.
BMP_OBJECTS = {sprite, again, frame}
return true
