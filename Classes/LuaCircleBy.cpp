#include "LuaCircleBy.h"

#include <cfloat>
#include <cmath>
#include <typeinfo>

#include "CircleBy.h"
#include "lua/LuaBinding.h"

namespace {

// A Lua number as a float: values beyond the float range become infinities instead of undefined
// conversions.
float toFloat(double value) {
    if (value > static_cast<double>(FLT_MAX)) return INFINITY;
    if (value < -static_cast<double>(FLT_MAX)) return -INFINITY;
    return static_cast<float>(value);
}

// Field `name` of the table at `index` as a number; 0 when missing or not numeric.
float numberField(lua_State* L, int index, const char* name) {
    lua_getfield(L, index, name);
    const float value = toFloat(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

const luaL_Reg kCircleByMethods[] = {
    {"create", tolua_CircleBy_create},
    {nullptr, nullptr},
};

}  // namespace

int tolua_CircleBy_create(lua_State* L) {
    if (lua_gettop(L) != 4) {
        lua_pushnil(L);
        return 1;
    }
    const float duration = toFloat(lua_tonumber(L, 2));
    const float radius = toFloat(lua_tonumber(L, 4));
    cocos2d::Vec2 center;
    if (lua_istable(L, 3)) {
        center.x = numberField(L, 3, "x");
        center.y = numberField(L, 3, "y");
    }
    return pushScriptObject(L, CirCleBy::create(duration, center, radius), "cc.CircleBy");
}

void registerCircleBy() {
    registerScriptClass("CirCleBy", "cc.CircleBy", "cc.ActionInterval", kCircleByMethods,
                        typeid(CirCleBy).name(), false);
}
