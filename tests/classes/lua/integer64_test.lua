-- Integer64 from scripts: construction, wrapping arithmetic, errors, texts, in-place methods,
-- comparisons, the count rules and destroyed objects.

local MIN = Integer64.new(-2 ^ 63)
local MAX = MIN - 1
local function I(v) return Integer64.new(v) end
local function text(v) return v:getstring() end

-- new
do
    same(text(Integer64.new()), "0", "plain call without a value")
    same(text(Integer64.new(12.9)), "12", "plain call truncates")
    same(text(Integer64.new(-12.9)), "-12", "truncation toward zero")
    same(text(Integer64:new()), "0", "method call without a value reads the class table as 0")
    noResult("method call with a value", Integer64:new(5))
    noResult("two values", Integer64.new(1, 2))
    same(text(Integer64.new(I(7))), "0", "an Integer64 as the value reads as a number: 0")
    same(text(Integer64.new("12")), "12", "numeric text")
    same(text(Integer64.new("x")), "0", "other text")
    same(text(Integer64.new(0 / 0)), "0", "NaN")
    same(text(Integer64.new(math.huge)), "0", "infinity")
    same(text(Integer64.new(2 ^ 63)), "-9223372036854775808", "2^63 wraps")
    same(text(Integer64.new(-1e19)), "8446744073709551616", "below the range wraps modulo 2^64")
    same(text(Integer64.new(2 ^ 64 + 2 ^ 12)), "4096", "above 2^64 wraps")
    same(text(Integer64.new(1e300)), "0", "1e300 is a multiple of 2^64")
    -- Decimal integer texts are exact and saturate; other numeric texts keep going through a number.
    local texts = {
        { "9223372036854775807", "9223372036854775807" },
        { "99999999999999999999", "9223372036854775807" },
        { "-9223372036854775808", "-9223372036854775808" },
        { "-99999999999999999999", "-9223372036854775808" },
        { "+9007199254740993", "9007199254740993" },
        { "0x10", "16" },
        { " 12 ", "12" },
        { "1e3", "1000" },
        { "12.9", "12" },
    }
    for _, case in ipairs(texts) do
        same(text(Integer64.new(case[1])), case[2], "new(\"" .. case[1] .. "\")")
        local x = I(0)
        x:setvalue(case[1])
        same(text(x), case[2], "setvalue(\"" .. case[1] .. "\")")
    end
    same(text(I(1) + "9223372036854775807"), "1", "a text operand of a metamethod still counts 0")
end

-- Arithmetic metamethods: {expression, expected decimal text}.
local arithmetic = {
    { "max + 1", function() return MAX + 1 end, "-9223372036854775808" },
    { "min - 1", function() return MIN - 1 end, "9223372036854775807" },
    { "max * 2", function() return MAX * 2 end, "-2" },
    { "min / -1", function() return MIN / -1 end, "-9223372036854775808" },
    { "min % -1", function() return MIN % -1 end, "0" },
    { "-min", function() return -MIN end, "-9223372036854775808" },
    { "-7 / 2", function() return I(-7) / 2 end, "-3" },
    { "-7 % 2", function() return I(-7) % 2 end, "-1" },
    { "7 / -2", function() return I(7) / -2 end, "-3" },
    { "7 % -2", function() return I(7) % -2 end, "1" },
    { "number on the left", function() return 10 - I(3) end, "7" },
    { "number on the right", function() return I(10) - 3 end, "7" },
    { "both sides", function() return 1 + I(2) + 3 end, "6" },
    { "2^53 + 1 exact", function() return I(2 ^ 53) + 1 end, "9007199254740993" },
    { "x ^ 0", function() return I(-5) ^ 0 end, "1" },
    { "0 ^ 0", function() return I(0) ^ 0 end, "1" },
    { "2 ^ 63", function() return I(2) ^ 63 end, "-9223372036854775808" },
    { "2 ^ 64", function() return I(2) ^ 64 end, "0" },
    { "3 ^ 40 wraps", function() return I(3) ^ 40 end, "-6289078614652622815" },
    { "-1 ^ huge odd", function() return I(-1) ^ MAX end, "-1" },
    { "text operand counts 0", function() return I(4) + "5" end, "4" },
    { "text operand on the left", function() return "5" * I(4) end, "0" },
    { "table operand counts 0", function() return I(4) - {} end, "4" },
    { "NaN operand counts 0", function() return I(4) * (0 / 0) end, "0" },
    { "huge operand wraps", function() return I(1) + 2 ^ 64 end, "1" },
}
for _, case in ipairs(arithmetic) do
    local name, compute, expected = case[1], case[2], case[3]
    local ok, result = pcall(compute)
    check(ok, name .. ": " .. tostring(result))
    if ok then same(tostring(result), expected, name) end
end

-- The operands are never changed; every result is a new object.
do
    local a = I(5)
    local b = a + 0
    check(not rawequal(a, b), "a new object")
    b:add(1)
    same(text(a), "5", "operand unchanged")
end

-- Errors: {expression, message}.
local errors = {
    { "div by zero", function() return I(1) / 0 end, "div by zero" },
    { "div by zero object", function() return I(1) / I(0) end, "div by zero" },
    { "div by text", function() return I(1) / "3" end, "div by zero" },
    { "mod by zero", function() return I(1) % 0 end, "mod by zero" },
    { "negative exponent", function() return I(3) ^ -1 end, "pow by nagtive number -1" },
    { "most negative exponent", function() return I(3) ^ MIN end, "pow by nagtive number 0" },
    { "base 3", function() return I(1):getstring(3) end, "Unsupport base 3" },
    { "base 1", function() return I(1):getstring(1) end, "Unsupport base 1" },
    { "base -16", function() return I(1):getstring(-16) end, "Unsupport base -16" },
    { "base 17", function() return I(1):getstring(17) end, "Unsupport base 17" },
}
for _, case in ipairs(errors) do
    local name, compute, message = case[1], case[2], case[3]
    local raised = errorOf(compute)
    check(raised ~= nil and raised:find(message, 1, true) ~= nil,
        name .. ": raised " .. tostring(raised) .. ", want " .. message)
end

-- Texts: {value, base or false for none, expected}.
local texts = {
    { I(-1), 16, "FFFFFFFFFFFFFFFF" },
    { I(-1), 2, string.rep("1", 64) },
    { I(-1), 10, "-1" },
    { I(-1), false, "-1" },
    { I(255), 16, "00000000000000FF" },
    { I(255), "16", "00000000000000FF" },
    { I(255), 16.9, "00000000000000FF" },
    { I(255), 0 / 0, "255" },
    { I(5), 2, string.rep("0", 61) .. "101" },
    { I(8), 8, "0000000000000000000010" },
    { I(-1), 8, "1777777777777777777777" },
    { MIN, 10, "-9223372036854775808" },
    { MIN, 8, "1000000000000000000000" },
    { MAX, 0, "9223372036854775807" },
    { 5, 16, "0000000000000005" },
    { "5", 10, "0" },
}
for i, case in ipairs(texts) do
    local value, base, expected = case[1], case[2], case[3]
    local got
    if base then got = Integer64.getstring(value, base) else got = Integer64.getstring(value) end
    same(got, expected, "text " .. i)
end
same(tostring(MIN), "-9223372036854775808", "__tostring")
noResult("__tostring with 2 values", Integer64.__tostring(I(1), 2))
same(Integer64.getstring(), "0", "getstring without values")

-- In-place methods and comparisons.
do
    local x = I(10)
    noResult("setvalue result", x:setvalue(I(42)))
    same(text(x), "42", "setvalue copies an Integer64")
    x:setvalue("0x10")
    same(text(x), "16", "setvalue reads numeric text")
    x:add("5")
    same(text(x), "21", "add reads numeric text")
    x:sub(I(22))
    same(text(x), "-1", "sub")
    x:setvalue(MAX)
    x:add(1)
    same(text(x), "-9223372036854775808", "add wraps")
    x:sub(1)
    same(text(x), "9223372036854775807", "sub wraps")
    x:setvalue(0 / 0)
    same(text(x), "0", "NaN sets 0")

    local big = I(2 ^ 53)
    big:add(1)
    same(text(big), "9007199254740993", "exact beyond 2^53")
    same(big:getvalue(), 2 ^ 53, "getvalue gives the nearest double")
    same(Integer64.getvalue({}), 0, "getvalue of no object is 0")
    same(Integer64.getvalue(5), 0, "getvalue of a number is 0")
    noResult("getvalue with 2 values", big:getvalue(1))

    local minusOne = I(-1)
    local comparisons = {
        { "more", 1, false }, { "less", 1, true }, { "moreex", -1, true }, { "lessex", -2, false },
        { "more", -2, true }, { "less", MIN, false }, { "moreex", "0", false }, { "lessex", I(-1), true },
        { "less", "9223372036854775807", true }, { "more", "-9223372036854775809", true },
    }
    for _, case in ipairs(comparisons) do
        local method, operand, expected = case[1], case[2], case[3]
        same(minusOne[method](minusOne, operand), expected, "-1 " .. method .. " " .. tostring(operand))
    end
    check(I(5) == I(5), "__eq")
    check(I(5) ~= I(6), "__eq false")
    check(MIN < MAX, "__lt signed")
    check(I(3) <= I(3), "__le")
    check(not (I(4) <= I(3)), "__le false")
end

-- Count rules and wrong first values of the in-place methods.
do
    local x = I(7)
    for _, method in ipairs({ "setvalue", "add", "sub", "more", "less", "moreex", "lessex" }) do
        noResult(method .. " with 1 value", x[method](x))
        noResult(method .. " with 3 values", x[method](x, 1, 2))
        noResult(method .. " on a number", Integer64[method](5, 1))
        noResult(method .. " on a table", Integer64[method]({}, 1))
        noResult(method .. " on a buffer", Integer64[method](CCmd_Data:create(8), 1))
    end
    same(text(x), "7", "nothing changed")
end

-- Destroyed objects: the methods do nothing, the operand readers see 0.
do
    local dead = I(5)
    local kept = I(6)
    kept:retain()
    endFrame()
    same(dead:getvalue(), 0, "getvalue of a destroyed object")
    same(dead:getstring(), "0", "getstring of a destroyed object")
    same(tostring(dead + 1), "1", "a destroyed operand reads 0")
    noResult("setvalue on a destroyed object", dead:setvalue(3))
    noResult("more on a destroyed object", dead:more(1))
    same(text(kept), "6", "a retained object lives on")
    kept:setvalue(dead)
    same(text(kept), "0", "a destroyed operand of setvalue reads 0")
    kept:release()
end
