#include "LuaScriptHelpers.h"

#include "base/Log.h"
#include "lua/LuaBinding.h"

std::string scriptText(lua_State* L, int index) {
    const char* value = lua_tostring(L, index);
    return value != nullptr ? std::string(value) : std::string();
}

void callGlobalFunctionByName(const std::string& name, const std::function<int(lua_State*)>& pushArguments) {
    lua_State* L = getScriptState();
    lua_getfield(L, LUA_GLOBALSINDEX, name.c_str());
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int count = pushArguments ? pushArguments(L) : 0;
    if (lua_pcall(L, count, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        cocos2d::log("call lua fun error:%s", message ? message : "");
        lua_pop(L, 1);
    }
}
