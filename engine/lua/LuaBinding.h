#pragma once

// The script binding toolkit: the one way every binding, the engine's own (cc.Node, cc.Director...) and
// the program's native API alike, registers classes and globals, hands native objects to scripts and
// reads them back, keeps and calls script functions, and reads script numbers.
//
// Main thread only: the Lua state belongs to the main thread, and so do handler calls.
//
// How to write a script class: the native class (Classes/Foo.{h,cpp}) knows nothing of Lua; its script
// side (Classes/LuaFoo.{h,cpp}) is a method table and thin functions over this toolkit.
//
//   namespace {
//   const char kTypeName[] = "cc.Foo";
//
//   int lua_Foo_create(lua_State* L) {                          // Foo:create(size)
//       if (lua_gettop(L) != 2) return 0;                       // exact counts only
//       return pushScriptObject(L, Foo::create(toScriptInteger(L, 2)), kTypeName);
//   }
//
//   int lua_Foo_get(lua_State* L) {                             // foo:get()
//       Foo* self = toScriptObject<Foo>(L, 1, kTypeName);
//       if (self == nullptr) return 0;                          // not a Foo, or destroyed
//       lua_pushnumber(L, self->get());
//       return 1;
//   }
//
//   const luaL_Reg kMethods[] = {{"create", lua_Foo_create}, {"get", lua_Foo_get}, {nullptr, nullptr}};
//   }  // namespace
//
//   void registerFoo() {                                        // called by Classes/LuaRegistration.cpp
//       registerScriptClass("Foo", kTypeName, "cc.Node", kMethods, typeid(Foo).name(), false);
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

/// Steps 3 to 6 of registerScriptClass on `L`, into whatever table is on top of the stack (a module table
/// such as the engine's "cc" while it is open). A null `runtimeTypeName` enters no run-time map entry (for
/// classes whose objects are not reference-counted). Leaves the stack as it was found.
void registerScriptClassInTable(lua_State* L, const char* shortName, const char* luaTypeName,
                                const char* baseTypeName, const luaL_Reg* methods,
                                const char* runtimeTypeName);

/// Pushes the global table when it is not already on top of the stack; returns true when it pushed it
/// (the caller pops it after its registration).
bool pushGlobalTableIfNotOnTop(lua_State* L);

/// Sets a global function: lua_pushcclosure without upvalues, then lua_setfield on LUA_GLOBALSINDEX.
void registerScriptGlobal(lua_State* L, const char* name, lua_CFunction function);

/// Pushes an engine object with toluafix_pushusertype_ccobject under its Lua type (the registered type of
/// its dynamic class, else `luaTypeName`); pushes nil for null and for an unregistered type. Returns 1, the
/// count of pushed values. The first push records the object under its unique id and stores that id in the
/// object's Lua id field; every push of the same live object gives the same user datum.
/// The caller decides beforehand whether the object is autoreleased and/or retained.
int pushScriptObject(lua_State* L, cocos2d::Ref* object, const char* luaTypeName);

/// Pushes a native object that is not reference-counted (a singleton) with tolua_pushusertype; nil for
/// null and for an unregistered type. Returns 1.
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
/// called as LuaStack::executeFunctionByHandler calls it (protected, with __G__TRACKBACK__ as message
/// handler, so a Lua error ends that call only), the Lua stack is empty afterwards, and true is returned
/// with *result (when given) set to the handler's integer result (LuaStack's integer-result rule).
bool callScriptHandler(int handler, const std::function<int(lua_State*)>& pushArguments = nullptr,
                       int* result = nullptr);

/// Calls the global script function `name` (looked up with lua_getfield on the globals) with lua_pcall
/// and no message handler. Returns false, leaving the stack as found, when the global is not a function.
/// Otherwise `pushArguments` pushes the arguments and returns their count; without `result` the call
/// asks for no results, with it for one, read into *result by LuaStack's integer-result rule (0 after an
/// error). An error ends that call only: "call lua fun error:%s" with the error's text goes to the
/// engine's log and the error value is popped. The Lua stack is left as it was found; true is returned.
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

/// Field `name` of the table at `index` read as toScriptFloat reads a value (lua_getfield, so a
/// missing field reads 0). Leaves the stack as it was found.
float toScriptFloatField(lua_State* L, int index, const char* name);
