#include "lua/LuaLog.h"

#include <cstdio>
#include <string>

#include "base/Log.h"

namespace cocos2d {

void luaLogError(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    log("[LUA ERROR] %s", buffer);
}

// Raises errors with luaL_error, which does not return: the pieces are kept on the Lua stack, and nothing
// with a destructor is alive while the script's tostring runs.
int luaPrint(lua_State* L) {
    const int count = lua_gettop(L);
    luaL_checkstack(L, 2 * count + 2, "too many values to print");
    lua_getglobal(L, "tostring");
    const int tostringIndex = count + 1;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) lua_pushliteral(L, "\t");
        lua_pushvalue(L, tostringIndex);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (lua_tolstring(L, -1, nullptr) == nullptr) {
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        }
    }
    if (count == 0) {
        lua_pushliteral(L, "");
    } else {
        lua_concat(L, 2 * count - 1);
    }
    size_t length = 0;
    const char* line = lua_tolstring(L, -1, &length);
    logText(line, length);
    return 0;
}

}  // namespace cocos2d
