// Building a 1 KB command of mixed fields from a script: through CCmd_Data, against the reference of
// building the same bytes in a plain Lua table in the same run. Both run in the real script engine;
// the setup checks that both give the same 1024 bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "TestScriptHost.h"
#include "base/AutoreleasePool.h"

namespace {

// 32 groups of 32 bytes: byte, bool, word, int, dword, double and a string field of 6 units.
const char kScript[] = R"(
local FIELDS = 32

function buildWithCmdData(buffer)
    buffer = buffer or CCmd_Data:create()
    buffer:setcmdinfo(3, 7)
    for i = 1, FIELDS do
        buffer:pushbyte(i)
        buffer:pushbool(i % 2 == 0)
        buffer:pushword(1000 + i)
        buffer:pushint(-i)
        buffer:pushdword(4000000000 + i)
        buffer:pushdouble(i + 0.25)
        buffer:pushstring("name", 6)
    end
    return buffer
end

local floor, frexp = math.floor, math.frexp

local function putInteger(t, n, value, width)
    if value < 0 then value = value + 2 ^ (8 * width) end
    for k = 1, width do
        t[n + k] = value % 256
        value = floor(value / 256)
    end
    return n + width
end

local function putDouble(t, n, value)
    -- Positive normal numbers only, which is what the command holds.
    local mantissa, exponent = frexp(value)
    local fraction = (mantissa * 2 - 1) * 2 ^ 52
    local biased = exponent - 1 + 1023
    for k = 1, 6 do
        t[n + k] = fraction % 256
        fraction = floor(fraction / 256)
    end
    t[n + 7] = (fraction % 16) + (biased % 16) * 16
    t[n + 8] = floor(biased / 16)
    return n + 8
end

local NAME = { 110, 0, 97, 0, 109, 0, 101, 0, 0, 0, 0, 0 }

function buildWithTable()
    local t, n = {}, 0
    for i = 1, FIELDS do
        n = putInteger(t, n, i, 1)
        n = putInteger(t, n, i % 2 == 0 and 1 or 0, 1)
        n = putInteger(t, n, 1000 + i, 2)
        n = putInteger(t, n, -i, 4)
        n = putInteger(t, n, 4000000000 + i, 4)
        n = putDouble(t, n, i + 0.25)
        for k = 1, 12 do t[n + k] = NAME[k] end
        n = n + 12
    end
    return t
end

function sameBytes()
    local fixed = buildWithCmdData(CCmd_Data:create(1024))
    local t = buildWithTable()
    if #t ~= 1024 or fixed:getcurlen() ~= 1024 or buildWithCmdData():getlen() ~= 1024 then return false end
    fixed:resetread()
    for i = 1, 1024 do
        if fixed:readbyte() ~= t[i] then return false end
    end
    return true
end
)";

lua_State* startScripts() {
    static lua_State* state = [] {
        lua_State* L = test_support::startScriptHost();
        lua_settop(L, 0);
        if (luaL_dostring(L, kScript) != 0) {
            std::fprintf(stderr, "benchmark script: %s\n", lua_tostring(L, -1));
            std::exit(1);
        }
        lua_getglobal(L, "sameBytes");
        if (lua_pcall(L, 0, 1, 0) != 0 || !lua_toboolean(L, -1)) {
            std::fprintf(stderr, "the two ways of building the command differ\n");
            std::exit(1);
        }
        lua_settop(L, 0);
        cocos2d::AutoreleasePool::getInstance()->clear();
        return L;
    }();
    return state;
}

void runGlobal(benchmark::State& state, const char* function) {
    lua_State* L = startScripts();
    for (auto _ : state) {
        lua_getglobal(L, function);
        if (lua_pcall(L, 0, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_pop(L, 1);
        // The frame's end: buffers made by the script are released, as in the program.
        cocos2d::AutoreleasePool::getInstance()->clear();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}

void BM_CommandFromLua_CCmdData(benchmark::State& state) {
    runGlobal(state, "buildWithCmdData");
}
void BM_CommandFromLua_TableReference(benchmark::State& state) {
    runGlobal(state, "buildWithTable");
}

BENCHMARK(BM_CommandFromLua_CCmdData);
BENCHMARK(BM_CommandFromLua_TableReference);

}  // namespace

BENCHMARK_MAIN();
