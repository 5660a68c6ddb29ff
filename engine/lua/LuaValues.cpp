#include "lua/LuaValues.h"

#include "math/NumberConversion.h"

namespace cocos2d {

namespace {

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
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

}  // namespace

long long luaToClampedInteger(lua_State* L, int index, long long low, long long high) {
    return numberToClampedInteger(lua_tonumber(L, index), low, high);
}

bool luaToVec2(lua_State* L, int index, Vec2* out) {
    index = absolute(L, index);
    if (!lua_istable(L, index)) return false;
    out->x = fieldNumber(L, index, "x", 1);
    out->y = fieldNumber(L, index, "y", 2);
    return true;
}

bool luaToSize(lua_State* L, int index, Size* out) {
    index = absolute(L, index);
    if (!lua_istable(L, index)) return false;
    out->width = fieldNumber(L, index, "width", 1);
    out->height = fieldNumber(L, index, "height", 2);
    return true;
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
