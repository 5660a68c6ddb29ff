-- Handler references: functions get consecutive ids, anything else 0; a stale reference calls nothing.
CALLS = 0
local add = function(a, b)
    CALLS = CALLS + 1
    return a + b
end
local first = test_native.ref(add)
local second = test_native.ref(add)
assert(first > 0, "a function gets an id")
assert(second == first + 1, "ids grow by one per reference")
for _, value in ipairs({ 42, "text", {}, true, false, coroutine.create(add) }) do
    assert(test_native.ref(value) == 0, "a non-function gives 0: " .. type(value))
end
assert(test_native.ref(nil) == 0)
assert(test_native.ref() == 0)
assert(test_native.ref(print) == second + 1, "C functions are functions too")

local called, result = test_native.call(first, 2, 3)
assert(called and result == 5 and CALLS == 1)

-- An error inside a handler ends that call only.
local failing = test_native.ref(function() error("handler failed on purpose") end)
called, result = test_native.call(failing)
assert(called and result == 0)
assert(string.find(TEST_LAST_ERROR, "handler failed on purpose", 1, true), "__G__TRACKBACK__ saw the error")

-- Stale and empty references call nothing.
test_native.unref(first)
called = test_native.call(first, 1, 1)
assert(not called and CALLS == 1)
assert(not test_native.call(0))
assert(not test_native.call(999999))

-- The integer-result rule, through handlers.
local cases = {
    { 7.9, 7 }, { -7.9, -7 }, { 0.5, 0 }, { "12.5", 12 }, { " 0x10 ", 16 }, { true, 1 }, { false, 0 },
    { "abc", 0 }, { {}, 0 }, { 0 / 0, 0 }, { 1e300, 2147483647 }, { -1e300, -2147483648 },
    { 2 ^ 31, 2147483647 }, { -2 ^ 31, -2147483648 },
}
for i, case in ipairs(cases) do
    local ref = test_native.ref(function() return case[1] end)
    local ok, value = test_native.call(ref)
    assert(ok and value == case[2], "case " .. i .. ": got " .. tostring(value))
end
local none = test_native.ref(function() end)
assert(select(2, test_native.call(none)) == 0, "no result reads as 0")
return true
