-- QrNode:createQrNode and node:saveQrToFile. The saved file's path is left in QR_SAVED_PATH for the
-- native side, which decodes it.

assert(type(QrNode) == "table", "the class table")
assert(type(captureScreenWithArea) == "function", "registered with the class")

-- Too few values: nil. Bad values: nil.
assert(QrNode:createQrNode("TEXT") == nil, "two stack values")
local refused = {
    {"", 100},
    {"TEXT", 0},
    {"TEXT", -1},
    {"TEXT", 0 / 0},
    {"TEXT", 1e300},
    {"TEXT", 100, 0},
    {"TEXT", 100, 5, 4},
    {"TEXT", 100, 5, 0, 41},
    {"TEXT", 100, 5, 0, 0, true, 9},
    {string.rep("a", 60), 100, 5, 0, 2, false},
    {{}, 100},
}
for i, args in ipairs(refused) do
    assert(QrNode:createQrNode(unpack(args, 1, table.maxn(args))) == nil, "refused case " .. i)
end

-- Defaults, and values beyond the eighth ignored.
local node = QrNode:createQrNode("http://127.0.0.1:7000/from-lua", 160)
assert(tolua.type(node) == "cc.QrNode", "a node: " .. tostring(tolua.type(node)))
local size = node:getContentSize()
assert(math.abs(size.width - 160) < 1e-3 and math.abs(size.height - 160) < 1e-3, "content size")
assert(node:getChildByName("_@@_qr_node_name_@@_") ~= nil, "the drawing child")
assert(QrNode:createQrNode(string.rep("a", 60), 100, 5, 0, 2, true, -1, "extra", 9) ~= nil, "autoExtent")
assert(QrNode:createQrNode(string.rep("a", 60), 100, 5, 0, 2) ~= nil, "autoExtent omitted")
assert(QrNode:createQrNode(string.rep("a", 60), 100, 5, 0, 2, nil) == nil, "autoExtent nil")

-- Unusable saves: false, and no file.
assert(node:saveQrToFile("bad.png", 42) == false, "a number as handler")
assert(node:saveQrToFile("bad.png", function() end, 4) == false, "four stack values")
assert(node.saveQrToFile({}, "bad.png", function() end) == false, "not a node")

-- A save: the handler hears the full path on a later frame.
local saved
assert(node:saveQrToFile("from-lua.png", function(path) saved = path end) == true, "queued")
assert(test_frames_until(function() return saved ~= nil end), "the handler was called")
assert(saved == cc.FileUtils:getInstance():getWritablePath() .. "from-lua.png", "path " .. tostring(saved))
assert(not cc.FileUtils:getInstance():isFileExist(TEST_DIR .. "bad.png"), "nothing saved by bad calls")
QR_SAVED_PATH = saved
return true
