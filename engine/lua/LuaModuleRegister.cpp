#include "lua/LuaModuleRegister.h"

#include <algorithm>
#include <vector>

#include "lua/LuaEngineBindings.h"
#include "lua/LuaTypeMaps.h"

extern "C" int luaopen_cjson(lua_State* L);

namespace {

std::vector<LuaEngineBinding>& addedBindings() {
    static std::vector<LuaEngineBinding> bindings;
    return bindings;
}

// The binding layer's network-module step preloads the modules that scripts require without a file.
void preloadEngineModules(lua_State* L) {
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            lua_pushcclosure(L, luaopen_cjson, 0);
            lua_setfield(L, -2, "cjson");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace

void addLuaEngineBinding(LuaEngineBinding binding) {
    auto& bindings = addedBindings();
    if (binding != nullptr && std::find(bindings.begin(), bindings.end(), binding) == bindings.end()) {
        bindings.push_back(binding);
    }
}

bool pushGlobalTableIfNotOnTop(lua_State* L) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (lua_gettop(L) >= 2 && lua_rawequal(L, -1, -2)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void registerLuaEngineClass(lua_State* L, const char* name, const char* luaType, const char* baseType,
                            const luaL_Reg* methods, const char* runtimeTypeName) {
    tolua_usertype(L, luaType);
    tolua_cclass(L, name, luaType, baseType != nullptr ? baseType : "", nullptr);
    tolua_beginmodule(L, name);
    for (const luaL_Reg* row = methods; row != nullptr && row->name != nullptr; ++row) {
        tolua_function(L, row->name, row->func);
    }
    tolua_endmodule(L);
    if (runtimeTypeName != nullptr) cocos2d::registerLuaTypeForRuntimeName(runtimeTypeName, luaType);
}

int lua_module_register(lua_State* L) {
    const bool pushed = pushGlobalTableIfNotOnTop(L);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    registerLuaBaseBindings(L);
    registerLuaNodeBindings(L);
    for (LuaEngineBinding binding : addedBindings()) binding(L);
    tolua_endmodule(L);
    if (pushed) lua_pop(L, 1);

    preloadEngineModules(L);
    return 1;
}
