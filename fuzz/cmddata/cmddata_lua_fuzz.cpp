// Random script calls on CCmd_Data and Integer64 through the real script engine: every method with
// random receivers (live, destroyed, of the other class, plain values), random counts and random
// arguments (NaN, infinities, huge numbers, texts that are not UTF-8, tables). Script errors that the
// methods raise on purpose are fine; crashes, sanitizer reports and broken buffer invariants are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CCmd_Data.h"
#include "lua/LuaBinding.h"
#include "TestScriptHost.h"
#include "base/AutoreleasePool.h"

namespace {

const char* const kMethods[] = {
    // CCmd_Data
    "create", "setcmdinfo", "getmain", "getsub", "getlen", "getcurlen", "pushbool", "pushbyte", "pushword",
    "pushshort", "pushint", "pushdword", "pushfloat", "pushdouble", "pushscore", "pushstring", "resetread",
    "readbool", "readbyte", "readword", "readshort", "readint", "readdword", "readfloat", "readdouble",
    "readscore", "readstring",
    // Integer64
    "new", "__add", "__sub", "__mul", "__div", "__mod", "__unm", "__pow", "__eq", "__lt", "__le",
    "__tostring", "getstring", "setvalue", "getvalue", "add", "sub", "more", "less", "moreex", "lessex"};
constexpr size_t kCmdDataMethods = 27;
constexpr size_t kMethodCount = sizeof kMethods / sizeof kMethods[0];

// The values a call may receive; slots 1-6 of the Lua table `pool` hold objects made per input.
const char kSetup[] = R"(
local nan, inf = 0 / 0, math.huge
constants = { nil, true, false, 0, 1, -1, 2.7, -2.7, 255, 65535, 65536, 32767, 32768, 2 ^ 31, 2 ^ 32,
    2 ^ 53 + 2, 2 ^ 63, -2 ^ 63, 2 ^ 64, 1e300, -1e300, nan, inf, -inf, "", "abc", "12", "0x10",
    "\240\159\152\128", "a\255b", {}, CCmd_Data, Integer64 }
constantCount = 33
pool = {}
)";

class Input {
public:
    Input(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool empty() const { return _pos >= _size; }
    uint8_t byte() { return _pos < _size ? _data[_pos++] : 0; }
    std::string text() {
        size_t length = byte() % 24;
        if (length > _size - _pos) length = _size - _pos;
        std::string out(reinterpret_cast<const char*>(_data + _pos), length);
        _pos += length;
        return out;
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
};

lua_State* startScripts() {
    static lua_State* state = [] {
        lua_State* L = test_support::startScriptHost();
        lua_settop(L, 0);
        if (luaL_dostring(L, kSetup) != 0) std::abort();
        return L;
    }();
    return state;
}

// Pushes one argument chosen by the input.
void pushValue(lua_State* L, Input& in) {
    const uint8_t choice = in.byte();
    if (choice < 128) {
        lua_getglobal(L, "constants");
        lua_rawgeti(L, -1, 1 + choice % 33);
        lua_remove(L, -2);
    } else if (choice < 224) {
        lua_getglobal(L, "pool");
        lua_rawgeti(L, -1, 1 + choice % 6);
        lua_remove(L, -2);
    } else {
        const std::string text = in.text();
        lua_pushlstring(L, text.data(), text.size());
    }
}

void checkBuffer(lua_State* L, int slot) {
    lua_getglobal(L, "pool");
    lua_rawgeti(L, -1, slot);
    if (auto* data = toScriptObject<cocos2d::CCmd_Data>(L, -1, "cc.CCmd_Data")) {
        if (data->getCurLen() > data->getCapacity()) std::abort();
        if (!data->isGrowable() && data->getLen() != data->getCapacity()) std::abort();
    }
    lua_pop(L, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = startScripts();
    Input in(data, size);

    // Per input: a growable and a fixed buffer and an Integer64 that live through the input (retained),
    // and one of each that is destroyed before the calls begin.
    const std::string make = "pool = { CCmd_Data:create(), CCmd_Data:create(" +
                             std::to_string(1 + in.byte()) + "), Integer64.new(" +
                             std::to_string(static_cast<int8_t>(in.byte())) +
                             "), CCmd_Data:create(4), Integer64.new(9), Integer64.new(-1) }\n"
                             "pool[1]:retain() pool[2]:retain() pool[3]:retain()";
    if (luaL_dostring(L, make.c_str()) != 0) std::abort();
    cocos2d::AutoreleasePool::getInstance()->clear();

    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const size_t method = in.byte() % kMethodCount;
        lua_getglobal(L, method < kCmdDataMethods ? "CCmd_Data" : "Integer64");
        lua_getfield(L, -1, kMethods[method]);
        lua_remove(L, -2);
        const int count = in.byte() % 5;
        for (int i = 0; i < count; ++i) pushValue(L, in);
        lua_pcall(L, count, LUA_MULTRET, 0);  // errors of Integer64 are part of its contract
        lua_settop(L, 0);
        checkBuffer(L, 1);
        checkBuffer(L, 2);
    }

    if (luaL_dostring(L, "pool[1]:release() pool[2]:release() pool[3]:release() pool = {}") != 0)
        std::abort();
    lua_settop(L, 0);
    cocos2d::AutoreleasePool::getInstance()->clear();
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
