-- require goes through the encrypted searcher: ".luac" before ".lua" in each package.path entry,
-- dots become folders, and a file that is not in the encrypted form fails with a message.
package.path = "./missing-folder/?.lua;" .. TEST_DIR .. "/?.lua"

assert(require("both") == "from luac", "the .luac file wins")
assert(require("only_source") == "from lua")
assert(require("pkg.sub.leaf") == "leaf", "dots become folders")
assert(require("pkg.sub.leaf.lua") == "leaf", "a trailing .lua is stripped")
assert(require("empty") == true, "an empty chunk loads; require then stores true")

for _, name in ipairs({ "plain", "truncated", "tiny", "otherkey" }) do
    local ok, message = pcall(require, name)
    assert(not ok, name .. " must not load")
    assert(string.find(message, "encrypted", 1, true), name .. ": " .. message)
end
local ok, message = pcall(require, "not_there_at_all")
assert(not ok and string.find(message, "not_there_at_all", 1, true))

-- The searcher itself: the chunk, the error message, or nothing.
local searcher = package.loaders[2]
assert(type(searcher("only_source")) == "function")
assert(type(searcher("plain")) == "string")
assert(select("#", searcher("not_there_at_all")) == 0)
return true
