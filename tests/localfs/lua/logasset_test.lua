-- LogAsset as scripts see it; files are read back with cjson. The worker's clock is fixed at
-- 2021-08-15 09:03:07 and TEST_FOLDER is a fresh folder.
local cjson = require("cjson")
local minuteFile = TEST_FOLDER .. "/log/2021-08-15/09-03/data.log"

local function readAll(path)
    local f = io.open(path, "rb")
    if not f then return nil end
    local text = f:read("*a")
    f:close()
    return text
end

same(type(LogAsset), "table", "class table")
noResult("getInstance with an extra argument", LogAsset.getInstance(LogAsset, 1))
noResult("getInstance without the class", LogAsset.getInstance())
local log = LogAsset:getInstance()
same(tolua.type(log), "cc.LogAsset", "type name")
same(LogAsset:getInstance(), log, "one object")

-- Before init nothing is written.
log:logData("before init")
same(waitLogIdle(), true, "idle")
same(readAll(minuteFile), nil, "nothing before init")

-- init gives back its last argument; logData too.
same(pack(log:init(TEST_FOLDER, true))[1], true, "init result")
same(pack(log:logData("123"))[1], "123", "logData result")
same(pack(log:logData("abc", false))[1], false, "logData result with the flag")
log:logData("")
log:logData('{"a": {"b": [1, 2]}}')
log:logData("tab\tand\nbreak", true)
log:logData("cut\0here", 1)
noResult("logData with too many", log:logData("x", true, 3))
noResult("logData without text", log:logData())
noResult("logData with a table", log:logData({}))
noResult("logData on the class table", LogAsset.logData(LogAsset, "x"))
noResult("init on something else", LogAsset.init({}, TEST_FOLDER, true))
same(waitLogIdle(), true, "idle")

local records = cjson.decode(readAll(minuteFile))
same(#records, 6, "record count")
same(records[1], 123, "number")
same(records[2], "abc", "string")
same(records[3], "", "empty")
same(records[4].a.b[2], 2, "object")
same(records[5].logtime, "2021/08/15 09:03:07", "logtime")
same(records[5].logdata, "tab\tand\nbreak", "escaped text")
same(records[6].logdata, "cut", "text up to the zero byte")
check(not readAll(minuteFile):find("\n"), "compact layout")

-- init with the folder alone turns logging off and empties the folder.
log:init(TEST_FOLDER)
log:logData("dropped")
same(waitLogIdle(), true, "idle")
same(#cjson.decode(readAll(minuteFile)), 6, "nothing added while off")

-- Pretty layout; a folder that is no text turns logging off.
same(pack(log:init(TEST_FOLDER, true, true))[1], true, "init with pretty")
log:logData("[1]")
same(waitLogIdle(), true, "idle")
check(readAll(minuteFile):find("\n    ", 1, true), "indented layout")
same(#cjson.decode(readAll(minuteFile)), 7, "one more")
log:init({}, true)
log:logData("dropped")
same(waitLogIdle(), true, "idle")
same(#cjson.decode(readAll(minuteFile)), 7, "nothing added after a bad init")
