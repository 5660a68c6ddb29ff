/*
 * Exposes the CirCleBy action to scripts through one create function, registered under the class
 * table CirCleBy with the type name cc.CircleBy.
 */
#include "LuaCircleBy.h"

#include <typeinfo>

#include "CircleBy.h"
#include "lua/LuaBinding.h"

namespace {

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
    // Index 1 is the class table of the colon call, so duration is 2, the centre 3 and the radius
    // 4.
    const float duration = toScriptFloat(L, 2);
    const float radius = toScriptFloat(L, 4);
    cocos2d::Vec2 center;
    if (lua_istable(L, 3)) {
        center.x = toScriptFloatField(L, 3, "x");
        center.y = toScriptFloatField(L, 3, "y");
    }
    return pushScriptObject(L, CirCleBy::create(duration, center, radius), "cc.CircleBy");
}

void registerCircleBy() {
    registerScriptClass("CirCleBy", "cc.CircleBy", "cc.ActionInterval", kCircleByMethods,
                        typeid(CirCleBy).name(), false);
}
