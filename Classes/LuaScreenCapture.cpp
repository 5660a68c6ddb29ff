#include "LuaScreenCapture.h"

#include "lua/LuaBinding.h"
#include "ScreenCapture.h"

namespace {

// Field `name` of the table at `index` as a number truncated to float range; 0 when missing.
float rectField(lua_State* L, int index, const char* name) {
    lua_getfield(L, index, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // Values no float holds stay out of range (and are refused later) without an undefined conversion.
    if (value > 3.0e38) return 3.0e38f;
    if (value < -3.0e38) return -3.0e38f;
    return static_cast<float>(value);
}

}  // namespace

int lua_captureScreenWithArea(lua_State* L) {
    if (lua_gettop(L) != 3) {
        lua_pushboolean(L, 0);
        return 1;
    }
    cocos2d::Rect rect;
    if (lua_istable(L, 1)) {
        rect.origin.x = rectField(L, 1, "x");
        rect.origin.y = rectField(L, 1, "y");
        rect.size.width = rectField(L, 1, "width");
        rect.size.height = rectField(L, 1, "height");
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    const std::string fileName = text ? std::string(text, length) : std::string();
    const int handler = makeHandlerReference(L, 3);
    if (handler != 0) {
        captureScreenArea(
            [handler](bool succeed, const std::string& path) { callCaptureHandler(handler, succeed, path); },
            fileName, rect);
    }
    lua_pushboolean(L, 0);
    return 1;
}

void callCaptureHandler(int handler, bool succeed, const std::string& outputFile) {
    callScriptHandler(handler, [succeed, &outputFile](lua_State* L) {
        lua_pushboolean(L, succeed ? 1 : 0);
        lua_pushlstring(L, outputFile.data(), outputFile.size());
        return 2;
    });
}

void registerScreenCapture(lua_State* L) {
    registerScriptGlobal(L, "captureScreenWithArea", lua_captureScreenWithArea);
}
