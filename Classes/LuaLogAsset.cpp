/*
 * Binds the process-wide LogAsset to scripts. getInstance pushes the existing object as a pointer
 * that scripts do not own, and init and logData find that object again through self from the first
 * argument. Each method first checks that the first value is the LogAsset, then checks the count.
 */
#include "LuaLogAsset.h"

#include <string>
#include <typeinfo>

#include "LogAsset.h"
#include "lua/LuaBinding.h"
#include "lua/LuaTypeMaps.h"

namespace {

constexpr char kTypeName[] = "cc.LogAsset";

const luaL_Reg kLogAssetMethods[] = {
    {"getInstance", lua_LogAsset_getInstance},
    {"init", lua_LogAsset_init},
    {"logData", lua_LogAsset_logData},
    {nullptr, nullptr},
};

LogAsset* self(lua_State* L) {
    return static_cast<LogAsset*>(toScriptPointer(L, 1, kTypeName));
}

}  // namespace

int lua_LogAsset_getInstance(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    const std::string typeName = cocos2d::luaTypeForRuntimeName(typeid(LogAsset).name());
    // Uses the type name registered for the runtime type if there is one, and kTypeName otherwise.
    return pushScriptPointer(L, LogAsset::getInstance(), typeName.empty() ? kTypeName : typeName.c_str());
}

int lua_LogAsset_init(lua_State* L) {
    LogAsset* log = self(L);
    if (log == nullptr) return 0;
    const int count = lua_gettop(L);
    if ((count == 3 || count == 4) && lua_isstring(L, 2)) {
        // pretty is read only when a fourth value is present.
        log->init(lua_tostring(L, 2), lua_toboolean(L, 3), count == 4 && lua_toboolean(L, 4));
    } else {
        // Any other argument shape resets the log to no folder, logging off and compact output.
        log->init(std::string(), false, false);
    }
    return 1;  // without a push: the script gets its last argument
}

int lua_LogAsset_logData(lua_State* L) {
    LogAsset* log = self(L);
    if (log == nullptr) return 0;
    const int count = lua_gettop(L);
    if ((count != 2 && count != 3) || !lua_isstring(L, 2)) return 0;
    log->logData(lua_tostring(L, 2), count == 3 && lua_toboolean(L, 3));
    return 1;  // without a push: the script gets its last argument
}

void registerLogAsset() {
    registerScriptClass("LogAsset", kTypeName, "", kLogAssetMethods, typeid(LogAsset).name(), false);
}
