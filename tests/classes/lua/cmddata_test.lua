-- CCmd_Data from scripts: kinds of buffer, field layouts, the count rules, reads that do not fit,
-- results without a push, and destroyed objects.

-- What `create` makes: {readable end, growable}. A growable buffer takes a 600-byte field and its
-- readable end follows the position.
local createCases = {
    { "method call without a length", function() return CCmd_Data:create() end, 0, true },
    { "method call with 0", function() return CCmd_Data:create(0) end, 0, true },
    { "plain call with 12 (one value)", function() return CCmd_Data.create(12) end, 0, true },
    { "method call with 12", function() return CCmd_Data:create(12) end, 12, false },
    { "length taken modulo 65536", function() return CCmd_Data:create(65536 + 12) end, 12, false },
    { "length -1 is 65535", function() return CCmd_Data:create(-1) end, 65535, false },
    { "numeric text", function() return CCmd_Data:create("12") end, 12, false },
    { "NaN length is 0", function() return CCmd_Data:create(0 / 0) end, 0, true },
    { "three values", function() return CCmd_Data:create(12, 5) end, 0, true },
}
for _, case in ipairs(createCases) do
    local name, make, len, growable = case[1], case[2], case[3], case[4]
    local buffer = make()
    same(buffer:getlen(), len, name .. ": getlen")
    same(buffer:getcurlen(), 0, name .. ": getcurlen")
    buffer:pushstring("", 300)
    same(buffer:getcurlen() == 600 and buffer:getlen() == 600, growable, name .. ": growable")
end

-- Each push with the bytes it stores in a fixed buffer of 8.
local pushCases = {
    { "pushbool true", "pushbool", true, "01" },
    { "pushbool 0 is true in Lua", "pushbool", 0, "01" },
    { "pushbool nil", "pushbool", nil, "00" },
    { "pushbyte low 8 bits", "pushbyte", 0x1FF, "FF" },
    { "pushbyte -1", "pushbyte", -1, "FF" },
    { "pushword -1", "pushword", -1, "FF FF" },
    { "pushshort -1", "pushshort", -1, "FF FF" },
    { "pushword 65536 + 2", "pushword", 65538, "02 00" },
    { "pushword numeric text", "pushword", "0x1234", "34 12" },
    { "pushint -2", "pushint", -2, "FE FF FF FF" },
    { "pushint 2^32 + 5", "pushint", 2 ^ 32 + 5, "05 00 00 00" },
    { "pushdword 2.7 truncates", "pushdword", 2.7, "02 00 00 00" },
    { "pushdword -2.7 truncates toward zero", "pushdword", -2.7, "FE FF FF FF" },
    { "pushdword 4294967295", "pushdword", 4294967295, "FF FF FF FF" },
    { "pushdword 4294967296 wraps", "pushdword", 4294967296, "00 00 00 00" },
    { "pushdword NaN", "pushdword", 0 / 0, "00 00 00 00" },
    { "pushdword infinity", "pushdword", math.huge, "00 00 00 00" },
    { "pushdword 1e300", "pushdword", 1e300, "00 00 00 00" },
    { "pushdword a table", "pushdword", {}, "00 00 00 00" },
    { "pushfloat 1.5", "pushfloat", 1.5, "00 00 C0 3F" },
    { "pushfloat too large", "pushfloat", 1e300, "00 00 80 7F" },
    { "pushfloat NaN", "pushfloat", 0 / 0, nil },
    { "pushdouble -2", "pushdouble", -2, "00 00 00 00 00 00 00 C0" },
    { "pushscore -1", "pushscore", -1, "FF FF FF FF FF FF FF FF" },
    { "pushscore 2^63 wraps", "pushscore", 2 ^ 63, "00 00 00 00 00 00 00 80" },
    { "pushscore numeric text", "pushscore", "258", "02 01 00 00 00 00 00 00" },
    { "pushscore decimal text exact", "pushscore", "9223372036854775807", "FF FF FF FF FF FF FF 7F" },
    { "pushscore NaN", "pushscore", 0 / 0, "00 00 00 00 00 00 00 00" },
}
for _, case in ipairs(pushCases) do
    local name, method, value, expected = case[1], case[2], case[3], case[4]
    local buffer = CCmd_Data:create(8)
    local results = pack(buffer[method](buffer, value))
    same(results.n, method == "pushdouble" and 1 or 0, name .. ": result count")
    local width = buffer:getcurlen()
    local text = hexOf(buffer):sub(1, width * 3 - 1)
    if expected then
        same(text, expected, name)
    else
        check(width == 4, name .. ": 4 bytes written")
    end
end

-- Integer64 operands of pushscore, and the read back into an Integer64.
do
    local buffer = CCmd_Data:create(16)
    local value = Integer64.new(-2 ^ 63)
    value:add(-1) -- the most positive value, beyond any double
    buffer:pushscore(value)
    buffer:pushscore(Integer64.new(7))
    same(hexOf(buffer), "FF FF FF FF FF FF FF 7F 07 00 00 00 00 00 00 00", "pushscore of Integer64 values")
    buffer:resetread()
    local target = Integer64.new()
    local results = pack(buffer:readscore(target))
    same(results.n, 1, "readscore result count")
    check(rawequal(results[1], target), "readscore returns the Integer64")
    same(target:getstring(), "9223372036854775807", "readscore value")
    noResult("readscore with a number", buffer:readscore(5))
    same(buffer:getcurlen(), 8, "readscore with a number keeps the position")
    noResult("readscore without a target", buffer:readscore())
    buffer:readscore(target)
    same(target:getstring(), "7", "second readscore")
    noResult("readscore past the end", buffer:readscore(target))
    same(target:getstring(), "7", "target unchanged when nothing fits")
end

-- Reads of each width, and the ones that do not fit.
do
    local buffer = fixedWith({ 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0xC0, 0x3F, 0x00 })
    same(buffer:readword(), 65535, "readword")
    buffer:resetread()
    same(buffer:readshort(), -1, "readshort")
    buffer:resetread()
    same(buffer:readdword(), 4294967295, "readdword")
    same(buffer:readint(), -2147483647, "readint")
    same(buffer:readfloat(), 1.5, "readfloat")
    same(buffer:readbool(), false, "readbool of 0")
    same(buffer:getcurlen(), 13, "position at the end")
    noResult("readbyte at the end", buffer:readbyte())
    buffer:resetread()
    buffer:readstring(5) -- 10 bytes
    noResult("readint with 3 bytes left", buffer:readint())
    same(buffer:getcurlen(), 10, "position kept")
    noResult("readdouble with 3 bytes left", buffer:readdouble())
    same(buffer:readbyte(), 0xC0, "a smaller read still fits")

    local double = CCmd_Data:create(8)
    double:pushdouble(-0.25)
    double:resetread()
    same(double:readdouble(), -0.25, "readdouble")
end

-- A fixed buffer drops what does not fit; a growable one cannot be read.
do
    local small = CCmd_Data:create(3)
    small:pushint(-1)
    same(small:getcurlen(), 0, "pushint into 3 bytes is dropped")
    same(hexOf(small), "00 00 00", "bytes stay zero")

    local growable = CCmd_Data:create()
    growable:pushstring("", 255)
    growable:pushint(1)
    same(growable:getlen(), 514, "growable at 510 takes pushint")
    noResult("read of a growable buffer", growable:readbyte())
    growable:resetread()
    same(growable:getlen(), 0, "readable end of a growable buffer is its position")
    noResult("read of a growable buffer after resetread", growable:readbyte())
    noResult("readstring of a growable buffer", growable:readstring())

    -- The 65535 limit: a field that cannot fit is dropped, the buffer stays usable.
    local big = CCmd_Data:create()
    big:pushstring("", 32767)
    same(big:getcurlen(), 65534, "grown to the limit")
    big:pushword(1)
    same(big:getcurlen(), 65534, "a word past 65535 is dropped")
    big:pushbyte(1)
    same(big:getcurlen(), 65535, "the last byte fits")
    big:pushbool(true)
    same(big:getcurlen(), 65535, "nothing passes 65535")

    local huge = CCmd_Data:create()
    huge:pushstring("abc", 32768)
    same(huge:getcurlen(), 0, "a string field above 65535 bytes is dropped")
    huge:pushstring("abc", 65535)
    same(huge:getcurlen(), 0, "the largest count is dropped too")
end

-- Writing and reading share the position.
do
    local buffer = fixedWith({ 1, 2, 3, 4 })
    same(buffer:readword(), 0x0201, "read first")
    buffer:pushword(0xAAAA)
    same(hexOf(buffer), "01 02 AA AA", "a write after reads overwrites at the read position")
end

-- Commands.
do
    local buffer = CCmd_Data:create()
    same(buffer:getmain(), 0, "main at construction")
    noResult("setcmdinfo result", buffer:setcmdinfo(65536 + 3, -1))
    same(buffer:getmain(), 3, "main low 16 bits")
    same(buffer:getsub(), 65535, "sub low 16 bits")
    buffer:setcmdinfo(9)
    same(buffer:getmain(), 3, "setcmdinfo with 2 values changes nothing")
    buffer:setcmdinfo(9, 9, 9)
    same(buffer:getsub(), 65535, "setcmdinfo with 4 values changes nothing")
end

-- Results without a push: the script gets its last argument.
do
    local buffer = CCmd_Data:create(16)
    local results = pack(buffer:pushdouble(1.5))
    check(results.n == 1 and results[1] == 1.5, "pushdouble returns the value passed")
    results = pack(buffer:pushdouble("2.5"))
    check(results.n == 1 and results[1] == "2.5", "pushdouble returns the value itself, a text too")
    results = pack(buffer:resetread())
    check(results.n == 1 and rawequal(results[1], buffer), "resetread returns the object")
    results = pack(buffer:resetread(7))
    check(results.n == 1 and results[1] == 7, "resetread returns its last argument")
    same(buffer:getcurlen(), 0, "resetread with an argument resets too")
end

-- Count rules: every method with an exact count gives nothing and changes nothing otherwise.
do
    local buffer = CCmd_Data:create(32)
    local wrongCounts = {
        { "pushbool", {} }, { "pushbool", { true, true } },
        { "pushbyte", {} }, { "pushbyte", { 1, 2 } },
        { "pushword", {} }, { "pushshort", { 1, 2 } },
        { "pushint", {} }, { "pushdword", { 1, 2 } },
        { "pushfloat", {} }, { "pushdouble", {} }, { "pushdouble", { 1, 2 } },
        { "pushscore", {} }, { "pushscore", { 1, 2 } },
        { "pushstring", { "ab" } }, { "pushstring", { "ab", 2, 3 } },
        { "readstring", { 1, 2 } }, { "setcmdinfo", { 1 } },
    }
    for _, case in ipairs(wrongCounts) do
        local method, args = case[1], case[2]
        local name = method .. " with " .. (#args + 1) .. " values"
        noResult(name, buffer[method](buffer, unpack(args)))
        same(buffer:getcurlen(), 0, name .. ": position")
    end
    same(hexOf(buffer), string.rep("00 ", 31) .. "00", "nothing was written")
end

-- A first value that is not a live CCmd_Data: nothing, for every method.
do
    local methods = {
        "setcmdinfo", "getmain", "getsub", "getlen", "getcurlen", "pushbool", "pushbyte", "pushword",
        "pushshort", "pushint", "pushdword", "pushfloat", "pushdouble", "pushscore", "pushstring",
        "resetread", "readbool", "readbyte", "readword", "readshort", "readint", "readdword", "readfloat",
        "readdouble", "readscore", "readstring",
    }
    local dead = CCmd_Data:create(8)
    local kept = CCmd_Data:create(8)
    kept:retain()
    endFrame() -- `dead` is released with the frame's pool; `kept` survives
    local other = Integer64.new(5)
    local notBuffers = { nil, 5, "text", {}, CCmd_Data, other, dead }
    for _, method in ipairs(methods) do
        for i = 1, 7 do
            noResult(method .. " on wrong value " .. i, CCmd_Data[method](notBuffers[i], 1, 1))
            noResult(method .. " on wrong value " .. i .. " alone", CCmd_Data[method](notBuffers[i]))
        end
    end
    same(other:getstring(), "5", "an Integer64 passed as the buffer is left alone")
    same(kept:getlen(), 8, "a retained buffer outlives the frame")
    kept:pushbyte(9)
    same(kept:getcurlen(), 1, "and keeps working")
    kept:release()
end

-- Engine methods inherited through the "cc.Node" base do nothing harmful on a buffer.
do
    local buffer = CCmd_Data:create(4)
    if buffer.setPosition then pcall(buffer.setPosition, buffer, 1, 2) end
    if buffer.getName then pcall(buffer.getName, buffer) end
    same(buffer:getlen(), 4, "still a buffer")
end
