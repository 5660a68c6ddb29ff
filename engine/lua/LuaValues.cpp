/*
 * Converts between Lua tables and engine value types. Readers take a table at any stack index,
 * look each component up by name and fall back to its array position, and leave the stack as they
 * found it. Pushers build a new table with named fields and leave it on top. Numbers pass through
 * the clamping and float helpers, so a missing or non-numeric component is converted from
 * lua_tonumber's 0.
 */
#include "lua/LuaValues.h"

#include "math/NumberConversion.h"

namespace cocos2d {

namespace {

// Falls back to the position only when the named field is nil, so {x = 1, 5} gives x = 1; the
// pushed value is popped either way.
float fieldNumber(lua_State* L, int index, const char* name, int position) {
    lua_getfield(L, index, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_rawgeti(L, index, position);
    }
    const float value = numberToFloat(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

int absolute(lua_State* L, int index) {
    // Turns a relative index into an absolute one so the pushes that follow do not move it; for
    // example, -1 with 4 values on the stack becomes 4. Pseudo-indices such as the registry are
    // kept as they are.
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// Two numbers of a table, each by its name or else by its position (1, 2); false when not a table.
bool toNumberPair(lua_State* L, int index, const char* first, const char* second, float* a, float* b) {
    index = absolute(L, index);
    if (!lua_istable(L, index)) return false;
    *a = fieldNumber(L, index, first, 1);
    *b = fieldNumber(L, index, second, 2);
    return true;
}

}  // namespace

long long luaToClampedInteger(lua_State* L, int index, long long low, long long high) {
    return numberToClampedInteger(lua_tonumber(L, index), low, high);
}

bool luaToVec2(lua_State* L, int index, Vec2* out) {
    return toNumberPair(L, index, "x", "y", &out->x, &out->y);
}

bool luaToSize(lua_State* L, int index, Size* out) {
    return toNumberPair(L, index, "width", "height", &out->width, &out->height);
}

bool luaToColor3B(lua_State* L, int index, Color3B* out) {
    index = absolute(L, index);
    if (!lua_istable(L, index)) return false;
    const char* names[3] = {"r", "g", "b"};
    uint8_t* components[3] = {&out->r, &out->g, &out->b};
    for (int i = 0; i < 3; ++i) {
        lua_getfield(L, index, names[i]);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_rawgeti(L, index, i + 1);
        }
        *components[i] = static_cast<uint8_t>(luaToClampedInteger(L, -1, 0, 255));
        lua_pop(L, 1);
    }
    return true;
}

void luaPushVec2(lua_State* L, const Vec2& value) {
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, value.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, value.y);
    lua_setfield(L, -2, "y");
}

void luaPushSize(lua_State* L, const Size& value) {
    lua_createtable(L, 0, 2);
    lua_pushnumber(L, value.width);
    lua_setfield(L, -2, "width");
    lua_pushnumber(L, value.height);
    lua_setfield(L, -2, "height");
}

}  // namespace cocos2d
