/*
 * Implements the binding toolkit over the LuaStack of the single LuaEngine, reached through
 * scriptStack or getScriptState. Registration wraps the tolua class calls and feeds the two
 * type-name maps. Objects are pushed and read through tolua and toluafix. Handlers are called
 * through LuaStack, which leaves the stack empty; globals are called with a plain lua_pcall that
 * restores the stack it found.
 */
#include "lua/LuaBinding.h"

#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/LuaTypeMaps.h"
#include "lua/tolua_fix.h"
#include "math/NumberConversion.h"

namespace {

cocos2d::LuaStack* scriptStack() {
    return cocos2d::LuaEngine::getInstance()->getLuaStack();
}

}  // namespace

lua_State* getScriptState() {
    return scriptStack()->getLuaState();
}

bool pushGlobalTableIfNotOnTop(lua_State* L) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    // Compares the pushed copy with the value below it. With only the copy on the stack the top is
    // 1 and the copy stays, as it does when a different table was on top.
    if (lua_gettop(L) >= 2 && lua_rawequal(L, -1, -2)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void registerScriptClassInTable(lua_State* L, const char* shortName, const char* luaTypeName,
                                const char* baseTypeName, const luaL_Reg* methods,
                                const char* runtimeTypeName) {
    tolua_usertype(L, luaTypeName);
    // A null base becomes the empty text, meaning no base class; the final null is the collector,
    // so Lua never deletes the native object.
    tolua_cclass(L, shortName, luaTypeName, baseTypeName != nullptr ? baseTypeName : "", nullptr);
    tolua_beginmodule(L, shortName);
    // A null methods pointer registers no functions; otherwise rows are read until the first null
    // name.
    for (const luaL_Reg* row = methods; row != nullptr && row->name != nullptr; ++row) {
        tolua_function(L, row->name, row->func);
    }
    tolua_endmodule(L);

    // Run-time names let pushes find the Lua type of an object's dynamic C++ class; short names
    // are entered for every class.
    if (runtimeTypeName != nullptr) cocos2d::registerLuaTypeForRuntimeName(runtimeTypeName, luaTypeName);
    cocos2d::registerLuaTypeForShortName(shortName, luaTypeName);
}

void registerScriptClass(const char* shortName, const char* luaTypeName, const char* baseTypeName,
                         const luaL_Reg* methods, const char* runtimeTypeName, bool resetScriptEngine) {
    if (resetScriptEngine) {
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(cocos2d::LuaEngine::getInstance());
    }
    lua_State* L = getScriptState();
    // The class table goes into the table on top of the stack: the global table during start-up. When
    // something has emptied or changed the stack since, the global table is put there for this call.
    const bool pushedGlobals = pushGlobalTableIfNotOnTop(L);
    registerScriptClassInTable(L, shortName, luaTypeName, baseTypeName, methods, runtimeTypeName);
    // Only a table pushed here is popped, so a module table opened by the caller stays on top.
    if (pushedGlobals) lua_pop(L, 1);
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
    // The object's id and the address of its Lua id field let toluafix reuse one user datum for
    // every later push of this object.
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object, luaTypeName);
    return 1;
}

int pushScriptPointer(lua_State* L, void* object, const char* luaTypeName) {
    luaL_getmetatable(L, luaTypeName);
    // The metatable lookup is only a test; popping it leaves exactly one value, nil or the object.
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
    // Only full userdata go on to tolua's check; numbers, tables and light userdata give null at
    // once.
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
    // The function is looked up once and left below the arguments: the call that follows is the one
    // executeFunctionByHandler makes after its own lookup, stack emptied afterwards included.
    if (!stack->pushFunctionByHandler(handler)) return false;
    const int count = pushArguments ? pushArguments(L) : 0;
    // clean empties the whole stack, not just this call's values, so nothing a caller pushed
    // beforehand survives.
    const int value = stack->executeFunction(count);
    stack->clean();
    if (result != nullptr) *result = value;
    return true;
}

bool callScriptGlobal(const char* name, const std::function<int(lua_State*)>& pushArguments, int* result) {
    lua_State* L = getScriptState();
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    const int count = pushArguments ? pushArguments(L) : 0;
    // One result is requested only when the caller wants it, so pcall leaves no unused value
    // otherwise.
    const int wanted = result != nullptr ? 1 : 0;
    if (lua_pcall(L, count, wanted, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        cocos2d::log("call lua fun error:%s", message != nullptr ? message : "");
        if (result != nullptr) *result = 0;
    } else if (result != nullptr) {
        *result = cocos2d::LuaStack::integerResult(L, -1);
    }
    // Resetting to the saved top drops whichever result or error message pcall left.
    lua_settop(L, top);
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

float toScriptFloatField(lua_State* L, int index, const char* name) {
    lua_getfield(L, index, name);
    const float value = toScriptFloat(L, -1);
    lua_pop(L, 1);
    return value;
}
