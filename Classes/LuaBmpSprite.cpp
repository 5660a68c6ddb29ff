/*
 * Two script globals turn a BMP path into engine display objects. Both get the texture through the
 * helper below, which goes to the application's BMP texture cache. They then wrap it as a sprite
 * or a sprite frame and push it under its script type name.
 */
#include "LuaBmpSprite.h"

#include <string>

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "AppDelegate.h"
#include "BmpTexture.h"
#include "lua/LuaBinding.h"

namespace {

// The texture for the path at argument 1, or null (nothing usable, or no application object).
cocos2d::Texture2D* textureFromArgument(lua_State* L) {
    size_t length = 0;
    // lua_tolstring turns a number into its text in place, and length keeps any zero bytes inside
    // the text.
    const char* text = lua_tolstring(L, 1, &length);
    AppDelegate* application = AppDelegate::getDelegate();
    if (text == nullptr || application == nullptr) return nullptr;
    return bmpTextureForPath(application->bmpTextureCache, std::string(text, length));
}

}  // namespace

int lua_createSpriteWithBMPFile(lua_State* L) {
    cocos2d::Texture2D* texture = textureFromArgument(L);
    // With no texture, null goes on to pushScriptObject, so the script still gets exactly one
    // result.
    cocos2d::Sprite* sprite = texture ? cocos2d::Sprite::createWithTexture(texture) : nullptr;
    return pushScriptObject(L, sprite, "cc.Sprite");
}

int lua_createSpriteFrameWithBMPFile(lua_State* L) {
    cocos2d::Texture2D* texture = textureFromArgument(L);
    cocos2d::SpriteFrame* frame =
        texture ? cocos2d::SpriteFrame::createWithTexture(texture, cocos2d::Rect(0, 0, BMP_SIDE, BMP_SIDE))
                : nullptr;
    return pushScriptObject(L, frame, "cc.SpriteFrame");
}
