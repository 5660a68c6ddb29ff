#pragma once

// The binding layer's two type-name maps, filled by every class registration:
//
//   run-time type name (typeid(T).name() of the native class) -> Lua type name ("cc.CCmd_Data")
//   short name (the global of the class table, "CCmd_Data")   -> Lua type name
//
// When an engine object is pushed to Lua, the run-time name of its dynamic type is looked up in the first
// map, so a derived object reaches scripts under its own Lua type even where a base type name is passed.
// That lookup happens on every push, so its answer is kept per std::type_info (a pointer compare instead of
// building and hashing the run-time name); any registration forgets what was kept.
// Main thread only.

#include <string>

namespace cocos2d {

class Ref;

/// Enters (or replaces) one entry of the run-time map.
void registerLuaTypeForRuntimeName(const std::string& runtimeTypeName, const std::string& luaTypeName);
/// Enters (or replaces) one entry of the short-name map.
void registerLuaTypeForShortName(const std::string& shortName, const std::string& luaTypeName);

/// The Lua type name entered for a run-time type name; empty when none.
std::string luaTypeForRuntimeName(const std::string& runtimeTypeName);
/// The Lua type name entered for a short name; empty when none.
std::string luaTypeForShortName(const std::string& shortName);

/// The Lua type under which `object` is pushed: the entry of its dynamic type, else `fallback`.
std::string luaTypeForObject(const Ref* object, const char* fallback);

/// The same answer without a copy: the entry of the object's dynamic type, else `fallback` ("" for a null
/// fallback). An entry's text stays valid until the next registration; `fallback` is returned as given.
const char* luaTypeNameForObject(const Ref* object, const char* fallback);

}  // namespace cocos2d
