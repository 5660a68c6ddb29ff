#include "lua/tolua_fix.h"

#include <climits>
#include <string>

#include "base/Ref.h"
#include "lua/LuaTypeMaps.h"

namespace {

// Registry key of the per-state handler-reference counter (the last id handed out).
constexpr const char* kFunctionCounter = "toluafix_refid_function_counter";

// Pushes registry[name].
void pushRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void createRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the tolua++ table that maps addresses to user data for objects of `type`: the type's own table
// when it has one, else the common one. Pushes nil when neither exists.
void pushUserDataBox(lua_State* L, const char* type) {
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_istable(L, -1)) return;
    }
    lua_pop(L, 1);
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Clears the user datum of `object` kept in the box on top of the stack and drops it from the box.
// Pops the box.
void clearUserDatumInBox(lua_State* L, void* object) {
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -4);
    }
    lua_pop(L, 2);
}

}  // namespace

void toluafix_open(lua_State* L) {
    createRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    createRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    createRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushstring(L, kFunctionCounter);
    lua_pushinteger(L, 0);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* luaIdField, cocos2d::Ref* object,
                                   const char* type) {
    if (object == nullptr || luaIdField == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    const std::string luaType = cocos2d::luaTypeForObject(object, type);
    luaL_getmetatable(L, luaType.c_str());
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered) {
        // tolua++ would push nothing at all for an unknown type; scripts get nil instead.
        lua_pushnil(L);
        return -1;
    }

    if (*luaIdField == 0) {
        *luaIdField = refid;
        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, refid);
        lua_pushlightuserdata(L, object);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, refid);
        lua_pushstring(L, luaType.c_str());
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    tolua_pushusertype(L, object, luaType.c_str());
    return 0;
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
    if (refid == 0) return -1;
    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    void* object = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (object == nullptr) {
        lua_pop(L, 1);
        return -1;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    const std::string type = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // The user datum lives in the box of the type it was first pushed under; look in the common box too.
    if (!type.empty()) {
        pushUserDataBox(L, type.c_str());
        clearUserDatumInBox(L, object);
    }
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    clearUserDatumInBox(L, object);
    return 0;
}

int toluafix_ref_function(lua_State* L, int lo, int /*def*/) {
    if (lo < 0 && lo > LUA_REGISTRYINDEX) lo = lua_gettop(L) + lo + 1;
    if (lo <= 0 || lo > lua_gettop(L) || !lua_isfunction(L, lo)) return 0;

    lua_pushstring(L, kFunctionCounter);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const lua_Integer last = lua_tointeger(L, -1);
    lua_pop(L, 1);
    if (last < 0 || last >= INT_MAX) return 0;
    const int refid = static_cast<int>(last) + 1;
    lua_pushstring(L, kFunctionCounter);
    lua_pushinteger(L, refid);
    lua_rawset(L, LUA_REGISTRYINDEX);

    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return refid;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
