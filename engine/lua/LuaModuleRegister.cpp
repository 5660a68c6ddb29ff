/*
 * Registers the engine bindings into the global "cc" module, base types first, and pops the global
 * table only when it pushed it.
 */
#include "lua/LuaModuleRegister.h"

#include "lua/LuaBinding.h"
#include "lua/LuaEngineBindings.h"

int lua_module_register(lua_State* L) {
    const bool pushed = pushGlobalTableIfNotOnTop(L);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    registerLuaBaseBindings(L);
    registerLuaNodeBindings(L);
    registerLuaRenderBindings(L);
    tolua_endmodule(L);
    if (pushed) lua_pop(L, 1);
    return 1;
}
