// The render layer's classes for scripts, in the "cc" module:
//   cc.Sprite       (base cc.Node): cc.Sprite:create(fileName) / cc.Sprite.create(fileName) -> a sprite of
//                   the image file, or nil
//   cc.SpriteFrame  (base cc.Ref): the type of sprite frames handed to scripts (no methods of its own)

#include <typeinfo>

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngineBindings.h"

namespace {

using cocos2d::Sprite;
using cocos2d::SpriteFrame;

// cc.Sprite:create(fileName) or cc.Sprite.create(fileName): the file name follows the class table when
// the function is called as a method.
int spriteCreate(lua_State* L) {
    const int first = lua_istable(L, 1) ? 2 : 1;
    if (lua_gettop(L) != first || lua_type(L, first) != LUA_TSTRING) return 0;
    return pushScriptObject(L, Sprite::create(lua_tostring(L, first)), "cc.Sprite");
}

const luaL_Reg kSpriteMethods[] = {
    {"create", spriteCreate},
    {nullptr, nullptr},
};

const luaL_Reg kNoMethods[] = {
    {nullptr, nullptr},
};

}  // namespace

void registerLuaRenderBindings(lua_State* L) {
    registerScriptClassInTable(L, "Sprite", "cc.Sprite", "cc.Node", kSpriteMethods, typeid(Sprite).name());
    registerScriptClassInTable(L, "SpriteFrame", "cc.SpriteFrame", "cc.Ref", kNoMethods,
                               typeid(SpriteFrame).name());
}
