-- Checks shared by the class test scripts. A failed check is recorded, not raised, so one run
-- reports every failing case; the host prints TEST_FAILURES afterwards.
TEST_FAILURES = {}

local function fail(text)
    local info = debug.getinfo(3, "Sl")
    TEST_FAILURES[#TEST_FAILURES + 1] = info.short_src .. ":" .. info.currentline .. ": " .. text
end

function check(condition, what)
    if not condition then fail(tostring(what)) end
end

function same(got, want, what)
    if got ~= want then
        fail(tostring(what) .. ": got " .. tostring(got) .. ", want " .. tostring(want))
    end
end

-- The results of a call with their count, so that "no result" differs from nil.
function pack(...)
    return { n = select("#", ...), ... }
end

function noResult(what, ...)
    local n = select("#", ...)
    if n ~= 0 then fail(tostring(what) .. ": expected no result, got " .. n) end
end

-- A message raised by f, or nil when it ran through.
function errorOf(f, ...)
    local ok, message = pcall(f, ...)
    if ok then return nil end
    return tostring(message)
end

-- A fixed buffer holding exactly these bytes, position at 0.
function fixedWith(bytes)
    local buffer = CCmd_Data:create(#bytes)
    for i = 1, #bytes do buffer:pushbyte(bytes[i]) end
    buffer:resetread()
    return buffer
end

-- Every byte of a fixed buffer as hex text ("61 00 62"); leaves the position at the end.
function hexOf(buffer)
    buffer:resetread()
    local parts = {}
    for i = 1, buffer:getlen() do parts[i] = string.format("%02X", buffer:readbyte()) end
    return table.concat(parts, " ")
end
