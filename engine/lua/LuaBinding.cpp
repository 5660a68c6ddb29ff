#include "lua/LuaBinding.h"

#include "base/ScriptSupport.h"
#include "math/NumberConversion.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/LuaTypeMaps.h"
#include "lua/tolua_fix.h"

namespace {

cocos2d::LuaStack* scriptStack() {
    return cocos2d::LuaEngine::getInstance()->getLuaStack();
}

}  // namespace

lua_State* getScriptState() {
    return scriptStack()->getLuaState();
}

void registerScriptClass(const char* shortName, const char* luaTypeName, const char* baseTypeName,
                         const luaL_Reg* methods, const char* runtimeTypeName, bool resetScriptEngine) {
    if (resetScriptEngine) {
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(cocos2d::LuaEngine::getInstance());
    }
    lua_State* L = getScriptState();

    // The class table goes into the table on top of the stack: the global table during start-up. When
    // something has emptied or changed the stack since, the global table is put there for this call.
    bool pushedGlobals = false;
    if (lua_gettop(L) == 0 || !lua_istable(L, -1)) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        pushedGlobals = true;
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        const bool topIsGlobals = lua_rawequal(L, -1, -2) != 0;
        if (topIsGlobals) lua_pop(L, 1);
        pushedGlobals = !topIsGlobals;
    }

    tolua_usertype(L, luaTypeName);
    tolua_cclass(L, shortName, luaTypeName, baseTypeName != nullptr ? baseTypeName : "", nullptr);
    tolua_beginmodule(L, shortName);
    for (const luaL_Reg* row = methods; row != nullptr && row->name != nullptr; ++row) {
        tolua_function(L, row->name, row->func);
    }
    tolua_endmodule(L);

    if (pushedGlobals) lua_pop(L, 1);

    if (runtimeTypeName != nullptr) cocos2d::registerLuaTypeForRuntimeName(runtimeTypeName, luaTypeName);
    cocos2d::registerLuaTypeForShortName(shortName, luaTypeName);
}

void registerScriptGlobal(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushcclosure(L, function, 0);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

int pushScriptObject(lua_State* L, cocos2d::Ref* object, const char* luaTypeName) {
    if (object == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object, luaTypeName);
    return 1;
}

int pushScriptPointer(lua_State* L, void* object, const char* luaTypeName) {
    luaL_getmetatable(L, luaTypeName);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (object == nullptr || !registered) {
        lua_pushnil(L);
    } else {
        tolua_pushusertype(L, object, luaTypeName);
    }
    return 1;
}

void* toScriptPointer(lua_State* L, int index, const char* luaTypeName) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    tolua_Error error;
    if (!tolua_isusertype(L, index, luaTypeName, 0, &error)) return nullptr;
    return tolua_tousertype(L, index, nullptr);
}

int makeHandlerReference(lua_State* L, int index) {
    return toluafix_ref_function(L, index, 0);
}

void releaseHandlerReference(int handler) {
    scriptStack()->removeScriptHandler(handler);
}

bool callScriptHandler(int handler, const std::function<int(lua_State*)>& pushArguments, int* result) {
    cocos2d::LuaStack* stack = scriptStack();
    lua_State* L = stack->getLuaState();
    toluafix_get_function_by_refid(L, handler);
    const bool callable = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (!callable) return false;

    const int count = pushArguments ? pushArguments(L) : 0;
    const int value = stack->executeFunctionByHandler(handler, count);
    if (result != nullptr) *result = value;
    return true;
}

bool callScriptGlobal(const char* name, const std::function<int(lua_State*)>& pushArguments, int* result) {
    cocos2d::LuaStack* stack = scriptStack();
    lua_State* L = stack->getLuaState();
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    const int count = pushArguments ? pushArguments(L) : 0;
    const int value = stack->executeFunction(count);
    if (result != nullptr) *result = value;
    return true;
}

uint64_t toScriptIntegerBits(lua_State* L, int index) {
    return cocos2d::numberToBits(lua_tonumber(L, index));
}

int64_t toScriptInteger(lua_State* L, int index) {
    return cocos2d::numberToInt64(lua_tonumber(L, index));
}

float toScriptFloat(lua_State* L, int index) {
    return cocos2d::numberToFloat(lua_tonumber(L, index));
}
