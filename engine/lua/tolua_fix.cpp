#include "lua/tolua_fix.h"

#include <climits>
#include <cstddef>

#include "base/Ref.h"
#include "lua/LuaTypeMaps.h"

namespace {

// Registry key (its address) of the per-state block below.
const char kSlotsKey = 0;

// What every push, release and handler lookup needs, made once per state by toluafix_open: registry
// integer slots (luaL_ref) of the three registries and of the key text "tolua_ubox", so that the hot
// paths neither look a table up by name nor hash a key text again. The block is a user datum kept in the
// registry; the registries stay reachable under their names as well.
struct RegistrySlots {
    int ptrMapping;
    int typeMapping;
    int functionMapping;
    int boxKey;
    // The last handler reference handed out in this state.
    lua_Integer lastFunctionRef;
    // Set by the block's finalizer: the state is closing, so the block must not be remembered below.
    bool closing;
};

// The block of the main thread of the state used last. Everything runs on the main thread, and nearly
// every call comes from the one state, so the registry lookup in slotsOf is mostly skipped. The block's
// finalizer forgets it when its state closes, so that a later state at the same address cannot find a
// stale block here.
struct LastState {
    lua_State* state = nullptr;
    RegistrySlots* slots = nullptr;
};
LastState lastState;

int forgetSlots(lua_State* L) {
    auto* slots = static_cast<RegistrySlots*>(lua_touserdata(L, 1));
    if (slots != nullptr) slots->closing = true;
    if (lastState.slots == slots) lastState = LastState();
    return 0;
}

// The state's block, or null before toluafix_open. Leaves the stack as it was.
RegistrySlots* slotsOf(lua_State* L) {
    if (L == lastState.state) return lastState.slots;
    lua_pushlightuserdata(L, const_cast<char*>(&kSlotsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* slots = static_cast<RegistrySlots*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // Only a main thread lives as long as its block; a coroutine's address may be reused by another state's.
    if (slots != nullptr && !slots->closing) {
        const bool mainThread = lua_pushthread(L) == 1;
        lua_pop(L, 1);
        if (mainThread) lastState = LastState{L, slots};
    }
    return slots;
}

// Makes registry[name] a new table and returns a registry slot that refers to the same table.
int createRegistryTable(lua_State* L, const char* name) {
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, name);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Pushes registry.tolua_ubox, the box of types that have none of their own.
void pushCommonBox(lua_State* L, const RegistrySlots& slots) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, slots.boxKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Replaces the metatable on top of the stack by the tolua++ table that maps addresses to user data for
// objects of its type: the type's own table when it has one, else the common one.
void replaceMetatableByBox(lua_State* L, const RegistrySlots& slots) {
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, slots.boxKey);
        lua_rawget(L, -2);
        lua_replace(L, -2);
        if (lua_istable(L, -1)) return;
    }
    lua_pop(L, 1);
    pushCommonBox(L, slots);
}

// Clears the user datum kept in the box on top of the stack under the address at stack index `address`
// (a light user datum) and drops it from the box. Pops the box.
void clearUserDatumInBox(lua_State* L, int address) {
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushvalue(L, address);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
        lua_pushvalue(L, address);
        lua_pushnil(L);
        lua_rawset(L, -4);
    }
    lua_pop(L, 2);
}

}  // namespace

void toluafix_open(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kSlotsKey));
    auto* slots = static_cast<RegistrySlots*>(lua_newuserdata(L, sizeof(RegistrySlots)));
    slots->ptrMapping = createRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    slots->typeMapping = createRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    slots->functionMapping = createRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushstring(L, "tolua_ubox");
    slots->boxKey = luaL_ref(L, LUA_REGISTRYINDEX);
    slots->lastFunctionRef = 0;
    slots->closing = false;
    lua_newtable(L);
    lua_pushcfunction(L, forgetSlots);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* luaIdField, cocos2d::Ref* object,
                                   const char* type) {
    if (object == nullptr || luaIdField == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    const char* luaType = cocos2d::luaTypeNameForObject(object, type);
    // The name is hashed into a Lua string once: for the metatable check and as the type map's value.
    lua_pushstring(L, luaType);
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered) {
        // tolua++ would push nothing at all for an unknown type; scripts get nil instead.
        lua_pop(L, 1);
        lua_pushnil(L);
        return -1;
    }

    if (*luaIdField == 0) {
        if (const RegistrySlots* slots = slotsOf(L)) {
            *luaIdField = refid;
            lua_rawgeti(L, LUA_REGISTRYINDEX, slots->ptrMapping);
            lua_pushlightuserdata(L, object);
            lua_rawseti(L, -2, refid);
            lua_pop(L, 1);

            lua_rawgeti(L, LUA_REGISTRYINDEX, slots->typeMapping);
            lua_pushvalue(L, -2);
            lua_rawseti(L, -2, refid);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    tolua_pushusertype(L, object, luaType);
    return 0;
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
    if (refid == 0) return -1;
    const RegistrySlots* slots = slotsOf(L);
    if (slots == nullptr) return -1;

    const int base = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, slots->ptrMapping);
    lua_rawgeti(L, -1, refid);
    // The object's address as a light user datum: the key of its user datum in the boxes.
    const int address = base + 2;
    void* object = lua_touserdata(L, address);
    if (object == nullptr) {
        lua_settop(L, base);
        return -1;
    }
    if (lua_type(L, address) != LUA_TLIGHTUSERDATA) {
        lua_pushlightuserdata(L, object);
        lua_replace(L, address);
    }
    lua_pushnil(L);
    lua_rawseti(L, base + 1, refid);

    lua_rawgeti(L, LUA_REGISTRYINDEX, slots->typeMapping);
    lua_rawgeti(L, -1, refid);
    lua_pushnil(L);
    lua_rawseti(L, -3, refid);

    // The user datum lives in the box of the type it was first pushed under; look in the common box too.
    size_t typeLength = 0;
    if (lua_isstring(L, -1) && lua_tolstring(L, -1, &typeLength) != nullptr && typeLength != 0) {
        lua_rawget(L, LUA_REGISTRYINDEX);
        replaceMetatableByBox(L, *slots);
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    // The type's box (or nil) is on top; the common box is cleared as well unless it is that same box.
    pushCommonBox(L, *slots);
    const bool sameBox = lua_rawequal(L, -1, -2) != 0;
    lua_insert(L, -2);
    clearUserDatumInBox(L, address);
    if (sameBox) {
        lua_pop(L, 1);
    } else {
        clearUserDatumInBox(L, address);
    }
    lua_settop(L, base);
    return 0;
}

int toluafix_ref_function(lua_State* L, int lo, int /*def*/) {
    if (lo < 0 && lo > LUA_REGISTRYINDEX) lo = lua_gettop(L) + lo + 1;
    if (lo <= 0 || lo > lua_gettop(L) || !lua_isfunction(L, lo)) return 0;

    RegistrySlots* slots = slotsOf(L);
    if (slots == nullptr) return 0;
    const lua_Integer last = slots->lastFunctionRef;
    if (last < 0 || last >= INT_MAX) return 0;
    const int refid = static_cast<int>(last) + 1;
    slots->lastFunctionRef = refid;

    lua_rawgeti(L, LUA_REGISTRYINDEX, slots->functionMapping);
    lua_pushvalue(L, lo);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);
    return refid;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
    const RegistrySlots* slots = slotsOf(L);
    if (slots == nullptr) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, slots->functionMapping);
    lua_rawgeti(L, -1, refid);
    lua_replace(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    const RegistrySlots* slots = slotsOf(L);
    if (slots == nullptr) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, slots->functionMapping);
    lua_pushnil(L);
    lua_rawseti(L, -2, refid);
    lua_pop(L, 1);
}
