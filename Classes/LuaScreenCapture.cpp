/*
 * Lets scripts capture an area of the window into a file. The rectangle, file name and handler are
 * read from exactly three values, and the capture runs only when the handler is a function. The
 * outcome reaches the script later through callCaptureHandler.
 */
#include "LuaScreenCapture.h"

#include "lua/LuaBinding.h"
#include "ScreenCapture.h"

int lua_captureScreenWithArea(lua_State* L) {
    if (lua_gettop(L) != 3) {
        lua_pushboolean(L, 0);
        return 1;
    }
    cocos2d::Rect rect;
    // A non-table first value leaves the rectangle as built, without reading any fields.
    if (lua_istable(L, 1)) {
        rect.origin.x = toScriptFloatField(L, 1, "x");
        rect.origin.y = toScriptFloatField(L, 1, "y");
        rect.size.width = toScriptFloatField(L, 1, "width");
        rect.size.height = toScriptFloatField(L, 1, "height");
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    const std::string fileName = text ? std::string(text, length) : std::string();
    const int handler = makeHandlerReference(L, 3);
    // A zero reference means the third value was not a function, so no capture starts.
    if (handler != 0) {
        captureScreenArea(
            [handler](bool succeed, const std::string& path) { callCaptureHandler(handler, succeed, path); },
            fileName, rect);
    }
    // Returns false even when a capture was started.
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
