-- AesCipher and AesInvCipher from scripts: the example of FIPS-197 appendix C.1, the round trip through
-- the challenge block (CHALLENGE_LIST, set by the host), the form of every result, and the reading of
-- irregular key and data lists. Texts that are not lists are never refused; values that are not text
-- give no result.

local function listOf(hex)
    local parts = {}
    for byte in hex:gmatch("%x%x") do parts[#parts + 1] = tonumber(byte, 16) .. "," end
    return table.concat(parts)
end

local function isByteList(text)
    if type(text) ~= "string" or not text:match("^[0-9,]+$") then return false end
    local count = 0
    for number in text:gmatch("(%d+),") do
        count = count + 1
        local value = tonumber(number)
        if value > 255 or (#number > 1 and number:sub(1, 1) == "0") then return false end
    end
    return count == 16 and text:sub(-1) == ","
end

-- FIPS-197 appendix C.1 through AesInvCipher.
local key = listOf("000102030405060708090a0b0c0d0e0f")
same(AesInvCipher(key, listOf("69c4e0d86a7b0430d8cdb78070b4c55a")), listOf("00112233445566778899aabbccddeeff"),
    "FIPS-197 C.1")

local zeros = string.rep("0,", 16)
check(isByteList(CHALLENGE_LIST), "the host gives the challenge block")

-- Key lists and the key they mean.
local keys = {
    { "regular", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16," },
    { "empty is all zeros", "", zeros },
    { "no commas is all zeros", "123456", zeros },
    { "a number without a comma", 12345, zeros },
    { "last number without its comma", "1,2,3", "1,2," },
    { "more than 16 numbers", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,",
        "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16," },
    { "above 255 modulo 256", "256,257,511,", "0,1,255," },
    { "a sign through the formula", "-1,", "227," },
    { "a blank through the formula", " 5,", "101," },
    { "a zero byte ends the text", "9,\0" .. "8,", "9," },
}
for _, case in ipairs(keys) do
    local name, given, meant = case[1], case[2], case[3]
    local cipher = AesCipher(given)
    check(isByteList(cipher), name .. ": form of " .. tostring(cipher))
    same(cipher, AesCipher(meant), name .. ": same as its regular list")
    same(AesInvCipher(given, cipher), CHALLENGE_LIST, name .. ": round trip")
end

-- Data lists are read the same way.
same(AesInvCipher(key, ""), AesInvCipher(key, zeros), "empty data list")
same(AesInvCipher(key, "5,6"), AesInvCipher(key, "5,"), "data list without its last comma")
same(AesInvCipher(1, 2), AesInvCipher("", ""), "numbers as key and data")

-- Different keys give different results; further arguments are ignored.
check(AesCipher("1,") ~= AesCipher("2,"), "the result depends on the key")
same(AesCipher("1,", "ignored", {}), AesCipher("1,"), "further arguments of AesCipher")
same(AesInvCipher("1,", "2,", "ignored"), AesInvCipher("1,", "2,"), "further arguments of AesInvCipher")

-- Values that the script engine cannot read as text give no result.
noResult("AesCipher without arguments", AesCipher())
noResult("AesCipher of nil", AesCipher(nil))
noResult("AesCipher of a table", AesCipher({}))
noResult("AesInvCipher without data", AesInvCipher("1,"))
noResult("AesInvCipher with a boolean key", AesInvCipher(true, "1,"))
noResult("AesInvCipher with a table as data", AesInvCipher("1,", {}))

-- Random keys: always a list, always back to the challenge block.
math.randomseed(118)
for i = 1, 100 do
    local parts = {}
    for k = 1, math.random(0, 20) do parts[k] = math.random(0, 999) .. (math.random() < 0.9 and "," or "") end
    local given = table.concat(parts)
    local cipher = AesCipher(given)
    check(isByteList(cipher), "random key " .. i .. ": form")
    same(AesInvCipher(given, cipher), CHALLENGE_LIST, "random key " .. i .. ": round trip")
end
