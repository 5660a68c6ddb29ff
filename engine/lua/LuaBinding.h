#pragma once

// The conventions that every script class and global function of the program follows, as helpers:
// where the Lua state is, how a class is registered, how native objects are handed to scripts and read
// back, and how a script function is kept as a handler reference and called back.
//
// Main thread only: the Lua state belongs to the main thread, and so do handler calls.
//
// Typical class registrar:
//
//   static const luaL_Reg kMethods[] = {{"new", lua_Foo_new}, {"get", lua_Foo_get}, {nullptr, nullptr}};
//   void registerFoo() {
//       registerScriptClass("Foo", "cc.Foo", "cc.Node", kMethods, typeid(cocos2d::Foo).name(), false);
//   }
//
// Typical method:
//
//   static int lua_Foo_get(lua_State* L) {
//       if (lua_gettop(L) != 1) return 0;                       // exact counts only
//       auto* self = toScriptObject<cocos2d::Foo>(L, 1, "cc.Foo");
//       if (self == nullptr) return 0;                          // not a Foo, or destroyed
//       ...
//   }

#include <cstdint>
#include <functional>
#include <typeinfo>

#include "base/Ref.h"
#include "lua/LuaHeaders.h"

/// The lua_State of the LuaStack owned by the single LuaEngine (created on first use).
lua_State* getScriptState();

/// Registers one class:
///  1. when `resetScriptEngine`, hands the LuaEngine to ScriptEngineManager::setScriptEngine again;
///  2. takes the Lua state;
///  3. tolua_usertype(luaTypeName);
///  4. tolua_cclass(shortName, luaTypeName, baseTypeName, no collector) - Lua's collector never deletes a
///     native object of the class;
///  5. tolua_beginmodule(shortName), one tolua_function per row of `methods` in their order (the table ends
///     with a {nullptr, nullptr} row), tolua_endmodule;
///  6. enters runtimeTypeName -> luaTypeName and shortName -> luaTypeName into the two type-name maps.
/// The class table becomes the global `shortName`: it goes into the table on top of the Lua stack, which
/// is the global table during start-up; when something else (or nothing) is on top, the global table is
/// pushed for the registration and popped again. `baseTypeName` may be "" (no base). Methods named like
/// metamethods ("__add", "__tostring"...) act as the metamethods of every value of the type.
void registerScriptClass(const char* shortName, const char* luaTypeName, const char* baseTypeName,
                         const luaL_Reg* methods, const char* runtimeTypeName, bool resetScriptEngine);

/// Sets a global function: lua_pushcclosure without upvalues, then lua_setfield on LUA_GLOBALSINDEX.
void registerScriptGlobal(lua_State* L, const char* name, lua_CFunction function);

/// Pushes an engine object with toluafix_pushusertype_ccobject under its Lua type (the registered type of
/// its dynamic class, else `luaTypeName`); pushes nil for null. Returns 1, the count of pushed values.
/// The caller decides beforehand whether the object is autoreleased and/or retained.
int pushScriptObject(lua_State* L, cocos2d::Ref* object, const char* luaTypeName);

/// Pushes a native object that is not reference-counted (a singleton) with tolua_pushusertype; nil for
/// null. Returns 1.
int pushScriptPointer(lua_State* L, void* object, const char* luaTypeName);

/// The native pointer of the user datum at `index` when it is a value of `luaTypeName` (or of a type
/// registered with it as base); null for any other value and for a destroyed object.
void* toScriptPointer(lua_State* L, int index, const char* luaTypeName);

/// The engine object at `index` as T when it is a live value of `luaTypeName` (or derived); else null.
template <typename T>
T* toScriptObject(lua_State* L, int index, const char* luaTypeName) {
    return dynamic_cast<T*>(static_cast<cocos2d::Ref*>(toScriptPointer(L, index, luaTypeName)));
}

/// A handler reference for the value at `index` (toluafix_ref_function); 0 when it is not a function.
int makeHandlerReference(lua_State* L, int index);

/// Forgets the function kept under a handler reference.
void releaseHandlerReference(int handler);

/// Calls a script handler the conventional way: when the reference does not name a function (0, nothing,
/// or another kind of value) nothing is called, the Lua stack is left as it was found and false is
/// returned. Otherwise `pushArguments` pushes the arguments and returns their count, the function is
/// called through LuaStack::executeFunctionByHandler (so a Lua error ends that call only), the Lua stack
/// is empty afterwards, and true is returned with *result (when given) set to the handler's integer result.
bool callScriptHandler(int handler, const std::function<int(lua_State*)>& pushArguments = nullptr,
                       int* result = nullptr);

/// Calls the global script function `name` the way handlers are called (a Lua error ends that call
/// only and is reported through the engine's log). Returns false, leaving the stack as found, when the
/// global is not a function.
bool callScriptGlobal(const char* name, const std::function<int(lua_State*)>& pushArguments = nullptr,
                      int* result = nullptr);

/// The script number at `index` (lua_tonumber: numbers and numeric texts, else 0) as a 64-bit pattern:
/// truncated toward zero and reduced modulo 2^64; NaN and infinities give 0 (cocos2d::numberToBits).
uint64_t toScriptIntegerBits(lua_State* L, int index);

/// `toScriptIntegerBits` read as a signed value.
int64_t toScriptInteger(lua_State* L, int index);

/// The script number at `index` as a float, rounded to nearest; out-of-range magnitudes become
/// infinities, NaN stays NaN (cocos2d::numberToFloat).
float toScriptFloat(lua_State* L, int index);
