-- UTF-8 <-> UTF-16LE as scripts meet it: string fields of CCmd_Data.

-- pushstring into a fixed buffer pre-filled with EE: {text, count, bytes of the buffer afterwards}.
local writes = {
    { "ab", 4, "61 00 62 00 00 00 00 00" },
    { "abcdef", 2, "61 00 62 00 EE EE EE EE" },
    { "", 3, "EE EE EE EE EE EE EE EE" },
    { "\195\169\226\130\172", 2, "E9 00 AC 20 EE EE EE EE" },
    { "a\240\159\152\128", 2, "61 00 00 00 EE EE EE EE" },
    { "a\240\159\152\128", 3, "61 00 3D D8 00 DE EE EE" },
    { "a\255b", 3, "61 00 00 00 00 00 EE EE" },
    { "a\226\130", 2, "61 00 00 00 EE EE EE EE" },
    { "\239\187\191a", 2, "FF FE 61 00 EE EE EE EE" },
    { "a\0b", 3, "61 00 00 00 62 00 EE EE" },
    { 123, 3, "31 00 32 00 33 00 EE EE" },
    { {}, 2, "EE EE EE EE EE EE EE EE" },
    { nil, 1, "EE EE EE EE EE EE EE EE" },
    { "ab", 2.9, "61 00 62 00 EE EE EE EE" },
    { "abcde", 65536 + 4, "61 00 62 00 63 00 64 00" },
    { "ab", 5, "EE EE EE EE EE EE EE EE" },
}
for i, case in ipairs(writes) do
    local value, count, expected = case[1], case[2], case[3]
    local buffer = fixedWith({ 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE })
    noResult("pushstring " .. i, buffer:pushstring(value, count))
    local advanced = buffer:getcurlen()
    same(hexOf(buffer), expected, "pushstring " .. i)
    local fits = math.floor(count) % 65536 <= 4
    same(advanced, fits and (math.floor(count) % 65536) * 2 or 0, "pushstring " .. i .. " advance")
end

-- readstring of fixed buffers: {bytes, count or false, text or false for nothing, position after}.
local reads = {
    { { 0x61, 0, 0x62, 0, 0, 0, 0, 0 }, 4, "ab", 8 },
    { { 0x61, 0, 0x62, 0, 0, 0, 0, 0 }, 0, false, 0 },
    { { 0x61, 0, 0x62, 0, 0, 0, 0, 0 }, 5, false, 0 },
    { { 0x61, 0, 0x62, 0, 0, 0, 0, 0 }, false, "ab", 8 },
    { { 0x61, 0, 0, 0, 0x62, 0 }, false, "a", 6 },
    { { 0, 0, 0x62, 0 }, 1, "", 2 },
    { { 0x61, 0, 0x62, 0, 0x63 }, false, "ab", 5 },
    { { 0x61, 0, 0x00, 0xDC, 0x62, 0 }, 3, "a", 6 },
    { { 0x61, 0, 0x00, 0xD8 }, 2, "a", 4 },
    { { 0x3D, 0xD8, 0x00, 0xDE }, 2, "\240\159\152\128", 4 },
    { { 0xFF, 0xFE, 0x61, 0 }, false, "\239\187\191a", 4 },
    { { 0x2D, 0x4E }, 65536 + 1, "\228\184\173", 2 },
}
for i, case in ipairs(reads) do
    local bytes, count, expected, position = case[1], case[2], case[3], case[4]
    local buffer = fixedWith(bytes)
    local results
    if count then results = pack(buffer:readstring(count)) else results = pack(buffer:readstring()) end
    if expected then
        check(results.n == 1 and results[1] == expected, "readstring " .. i .. ": got " .. tostring(results[1]))
    else
        same(results.n, 0, "readstring " .. i .. ": no result")
    end
    same(buffer:getcurlen(), position, "readstring " .. i .. ": position")
end

-- Reading the rest twice: the second read finds nothing.
do
    local buffer = fixedWith({ 0x78, 0, 0x79, 0, 0x7A, 0 })
    buffer:readbyte()
    buffer:readbyte()
    same(buffer:readstring(), "yz", "rest of the buffer")
    same(buffer:getcurlen(), 6, "position at the end")
    noResult("second read of the rest", buffer:readstring())
end

-- A round trip of mixed texts, and the 1023-byte cap of read texts.
do
    local texts = { "plain", "\228\184\173\230\150\135", "\240\159\152\128 smile", "" }
    local buffer = CCmd_Data:create(160)
    for _, t in ipairs(texts) do buffer:pushstring(t, 20) end
    buffer:resetread()
    for i, t in ipairs(texts) do same(buffer:readstring(20), t, "round trip " .. i) end

    local long = CCmd_Data:create(1200)
    long:pushstring(string.rep("\228\184\173", 600), 600)
    long:resetread()
    local read = long:readstring()
    same(#read, 1023, "text capped at 1023 bytes, whole characters")
    same(long:getcurlen(), 1200, "the whole field is passed")
end
