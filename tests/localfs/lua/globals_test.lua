-- The store, folder, time and system globals as scripts see them. TEST_FOLDER is the writable path.

-- Registered, in the global table.
for _, name in ipairs({ "readByDecrypt", "saveByEncrypt", "onUpDateBaseApp", "createDirectory",
                        "removeDirectory", "currentTime", "nativeMessageBox", "isDebug", "containEmoji" }) do
    same(type(_G[name]), "function", name)
end

-- The key-value store: values by key, an empty value, bytes above 0x7F, texts cut at a zero byte.
noResult("save returns nothing", saveByEncrypt("store.plist", "name", "Lumesca"))
saveByEncrypt("store.plist", "empty", "")
saveByEncrypt("store.plist", "wide", "\228\184\173")
saveByEncrypt("store.plist", "cut", "ab\0cd")
saveByEncrypt("store.plist", 42, 1234)
same(readByDecrypt("store.plist", "name"), "Lumesca", "stored text")
same(readByDecrypt("store.plist", "empty"), "", "empty value")
same(readByDecrypt("store.plist", "wide"), "\228\184\173", "bytes above 0x7F")
same(readByDecrypt("store.plist", "cut"), "ab", "cut at the zero byte")
same(readByDecrypt("store.plist", "42"), "1234", "numbers as their text")
same(readByDecrypt("store.plist", "absent"), "", "absent key")
same(readByDecrypt("nothing-here", "name"), "", "absent file")

-- Wrong counts or kinds: nothing is saved and nothing returned.
noResult("save with two", saveByEncrypt("store.plist", "name"))
noResult("save with four", saveByEncrypt("store.plist", "name", "x", "y"))
noResult("save with a table", saveByEncrypt("store.plist", "name", {}))
noResult("read with one", readByDecrypt("store.plist"))
noResult("read with three", readByDecrypt("store.plist", "name", "x"))
noResult("read with nil", readByDecrypt("store.plist", nil))
same(readByDecrypt("store.plist", "name"), "Lumesca", "unchanged by wrong calls")

-- Folders.
local tree = TEST_FOLDER .. "/made/deep/er"
same(createDirectory(tree), true, "create")
same(createDirectory(tree, "ignored"), true, "extra arguments ignored")
noResult("create with no text", createDirectory({}))
noResult("create with nothing", createDirectory())
local f = io.open(tree .. "/file.txt", "w")
f:write("x")
f:close()
same(removeDirectory(TEST_FOLDER .. "/made"), true, "remove")
same(io.open(tree .. "/file.txt"), nil, "file removed")
same(removeDirectory(TEST_FOLDER .. "/never-there"), true, "a folder that is not there")
noResult("remove with no text", removeDirectory(false))

-- Time.
local t1 = currentTime()
same(type(t1), "number", "currentTime type")
check(math.abs(t1 / 1000 - os.time()) < 2, "currentTime near os.time: " .. tostring(t1))
check(t1 % 1 == 0, "whole milliseconds")
check(currentTime() >= t1, "time does not go back")

-- System.
same(isDebug(), false, "isDebug")
same(onUpDateBaseApp(TEST_FOLDER), true, "no file manager: still true")
noResult("onUpDateBaseApp with nil", onUpDateBaseApp(nil))
local r = pack(nativeMessageBox("only one"))
same(r.n, 1, "message box result count")
same(r[1], "only one", "message box gives back its last argument")
r = pack(nativeMessageBox("Message", "Title"))
same(r[1], "Title", "shown, and the last argument back")
same(pack(nativeMessageBox("a", "b", "c"))[1], "c", "three arguments: nothing shown")
same(type(pack(nativeMessageBox("a", {}))[1]), "table", "a table is no text: nothing shown")

-- Emoji.
local emoji = {
    { "ab\194\169", true },                  -- U+00A9
    { "\226\152\128", true },                -- U+2600
    { "x\226\172\134y", true },              -- U+2B06
    { "hi \240\159\152\128", true },         -- U+1F600
    { "plain", false },
    { "", false },
    { "\240\159\164\148", false },           -- U+1F914
    { "\226\128\128", false },               -- U+2000
    { 123, false },
}
for _, case in ipairs(emoji) do
    same(containEmoji(case[1]), case[2], "containEmoji " .. tostring(case[1]))
end
same(containEmoji("\226\152\128", "x"), false, "two arguments")
same(containEmoji(), false, "no argument")
same(containEmoji({}), false, "a table")
