-- The md5 global from scripts: the digest of texts and numbers, the text cut at its first zero byte,
-- and no result at all for a wrong count, a value that is not text, or an empty text.

local digests = {
    { "abc", "900150983CD24FB0D6963F7D28E17F72" },
    { "message digest", "F96B697D7CB7938D525A2F31AAF161D0" },
    { string.rep("1234567890", 8), "57EDF4A22BE3C955AC49DA2E2107B67A" },
    { "ab\0cd", "187EF4436122D1CC2F40DC2B92F0EBA0" },        -- digest of "ab"
    { "\0abc", "D41D8CD98F00B204E9800998ECF8427E" },         -- digest of ""
    { 123, "202CB962AC59075B964B07152D234B70" },              -- digest of "123"
    { 1.5, "6008647277C4454CECD97D33C069F0CA" },              -- digest of "1.5"
    { -0.25, "9DE66D68E599AF6C25F16D02CCD41830" },            -- digest of "-0.25"
}
for _, case in ipairs(digests) do
    local results = pack(md5(case[1]))
    same(results.n, 1, "md5 of " .. string.format("%q", tostring(case[1])) .. ": result count")
    same(results[1], case[2], "md5 of " .. string.format("%q", tostring(case[1])))
end

noResult("empty text", md5(""))
noResult("no argument", md5())
noResult("two arguments", md5("abc", "abc"))
noResult("nil", md5(nil))
noResult("a table", md5({}))
noResult("a boolean", md5(true))
noResult("a function", md5(print))
local assigned = md5("a", "b")
same(assigned, nil, "assignment from a refused call")

-- Every result is 32 upper-case hexadecimal digits.
for i = 1, 50 do
    local digest = md5(string.rep("x", i) .. i)
    check(type(digest) == "string" and #digest == 32 and digest:match("^[0-9A-F]+$"), "form of digest " .. i)
end
