#include "lua/LuaModuleRegister.h"

#include <algorithm>
#include <vector>

#include "lua/LuaBinding.h"
#include "lua/LuaEngineBindings.h"

namespace {

std::vector<LuaEngineBinding>& addedBindings() {
    static std::vector<LuaEngineBinding> bindings;
    return bindings;
}

}  // namespace

void addLuaEngineBinding(LuaEngineBinding binding) {
    auto& bindings = addedBindings();
    if (binding != nullptr && std::find(bindings.begin(), bindings.end(), binding) == bindings.end()) {
        bindings.push_back(binding);
    }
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
    return 1;
}
