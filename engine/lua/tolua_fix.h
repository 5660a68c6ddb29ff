#pragma once

// The binding layer's registries on top of tolua++, kept in the Lua registry of one state:
//
//   toluafix_refid_ptr_mapping       object unique id -> light user data (the engine object's address)
//   toluafix_refid_type_mapping      object unique id -> Lua type name it was pushed under
//   toluafix_refid_function_mapping  handler reference -> Lua function
//
// Engine objects (cocos2d::Ref) are pushed once per object as tolua++ user data; the first push records the
// object under its unique id and stores that id in the object's Lua id field. When the object is destroyed,
// toluafix_remove_ccobject_by_refid clears the pointer inside its user datum, so later method calls on it
// read null and do nothing, and forgets the object's entries.
//
// Handler references are integers from one counter per state that starts at 1; 0 means "none".
//
// Pushes, releases and handler calls are the hot road of every frame, so toluafix_open also keeps the three
// tables (and the key texts these functions need) in integer registry slots of the state, and the functions
// reach them there rather than by name: the registries are read and changed in place, never replaced.
// Main thread only, like every use of the Lua state.

#include "lua/LuaHeaders.h"

namespace cocos2d {
class Ref;
}

#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"

/// Creates the three registries (tolua_open must have run). Leaves the stack as it was.
void toluafix_open(lua_State* L);

/// Pushes an engine object as user data. The type is the Lua type registered for the object's dynamic
/// type when there is one (see LuaTypeMaps.h), else `type`. Pushes nil and returns -1 when the object or
/// its id field is null or when no Lua type of that name is registered; returns 0 when the object was
/// pushed. On the first push (*luaIdField == 0) records the object under `refid` and sets *luaIdField.
int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* luaIdField, cocos2d::Ref* object,
                                   const char* type);

/// Clears the user datum of the object recorded under `refid` (its pointer becomes null) and removes the
/// object's entries. Returns 0 when something was recorded, -1 otherwise. Leaves the stack as it was.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);

/// Keeps the function at stack index `lo` and returns its new handler reference; returns 0 (and keeps
/// nothing) when that value is not a function. `def` is unused and kept for the call form.
int toluafix_ref_function(lua_State* L, int lo, int def);

/// Pushes the value kept under a handler reference: the function, or nil when there is none.
void toluafix_get_function_by_refid(lua_State* L, int refid);

/// Forgets the function kept under a handler reference. Leaves the stack as it was.
void toluafix_remove_function_by_refid(lua_State* L, int refid);
