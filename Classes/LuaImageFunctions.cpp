/*
 * Gives scripts access to the pixels of one image held by the application object, to a node's grey
 * or normal drawing, and to resizing an image file with a script callback. The pixel functions all
 * reach the image through pixelHolder, so loadImageByte must succeed before checkData reports
 * anything but zeros, and cleanImageByte drops what it loaded. Both drawing functions share
 * convertNode and differ only in the flag they pass. Resizing hands a C++ callback to
 * resizeImageFile, and that callback later calls the script global named by the caller.
 */
#include "LuaImageFunctions.h"

#include <climits>
#include <cmath>
#include <string>

#include "2d/Node.h"
#include "AppDelegate.h"
#include "GrayShader.h"
#include "ImageResize.h"
#include "ImageToByte.h"
#include "LuaScriptHelpers.h"
#include "lua/LuaBinding.h"
#include "base/Log.h"

namespace {

// Null when there is no application object; every caller checks for this before using the holder.
CImageToByte* pixelHolder() {
    AppDelegate* application = AppDelegate::getDelegate();
    return application ? application->imageToByte : nullptr;
}

// Argument `index` as text when it is a text or a number.
bool textArgument(lua_State* L, int index, std::string* out) {
    if (!lua_isstring(L, index)) return false;
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    out->assign(text, length);
    return true;
}

// Argument `index` as a 32-bit integer (truncated toward zero); numbers no int holds, and NaN, give
// INT_MIN, which lies outside every picture.
int32_t integerArgument(lua_State* L, int index) {
    const double value = lua_tonumber(L, index);
    // The bounds sit one below INT_MIN and one above INT_MAX, so truncation still fits:
    // -2147483648.7 becomes INT_MIN and 2147483647.9 becomes INT_MAX, while -2147483649 gives the
    // INT_MIN marker.
    if (!std::isfinite(value) || value <= static_cast<double>(INT_MIN) - 1.0 ||
        value >= static_cast<double>(INT_MAX) + 1.0)
        return INT_MIN;
    return static_cast<int32_t>(value);
}

int convertNode(lua_State* L, bool grey) {
    // Any count other than one gives false without reading the node.
    if (lua_gettop(L) != 1) {
        lua_pushboolean(L, 0);
        return 1;
    }
    cocos2d::Node* node = toScriptObject<cocos2d::Node>(L, 1, "cc.Node");
    lua_pushboolean(L, applyNodeShader(node, grey) ? 1 : 0);
    return 1;
}

}  // namespace

int lua_loadImageByte(lua_State* L) {
    std::string path;
    CImageToByte* holder = pixelHolder();
    // The && chain stops early, so an empty or non-text path, or a missing holder, never reaches
    // load.
    const bool loaded = lua_gettop(L) == 1 && textArgument(L, 1, &path) && !path.empty() &&
                        holder != nullptr && holder->load(path);
    lua_pushboolean(L, loaded ? 1 : 0);
    return 1;
}

int lua_checkData(lua_State* L) {
    // A wrong count returns no values at all, not four zeros.
    if (lua_gettop(L) != 2) return 0;
    const int32_t x = integerArgument(L, 1);
    const int32_t y = integerArgument(L, 2);
    CImageToByte* holder = pixelHolder();
    const uint32_t pixel = holder ? holder->getPixel(x, y) : 0;
    // The packed pixel is split lowest byte first: 0x80FF0000 gives r 0, g 0, b 255, a 128.
    lua_pushinteger(L, pixel & 0xFF);
    lua_pushinteger(L, (pixel >> 8) & 0xFF);
    lua_pushinteger(L, (pixel >> 16) & 0xFF);
    lua_pushinteger(L, (pixel >> 24) & 0xFF);
    return 4;
}

int lua_cleanImageByte(lua_State* /*L*/) {
    if (CImageToByte* holder = pixelHolder()) holder->clear();
    return 0;
}

int lua_convertToGraySprite(lua_State* L) {
    return convertNode(L, true);
}

int lua_convertToNormalSprite(lua_State* L) {
    return convertNode(L, false);
}

int lua_reSizeGivenFile(lua_State* L) {
    // A wrong count or any non-text name returns before anything is started.
    if (lua_gettop(L) != 4) return 0;
    std::string source;
    std::string destination;
    std::string functionName;
    if (!textArgument(L, 1, &source) || !textArgument(L, 2, &destination) ||
        !textArgument(L, 3, &functionName))
        return 0;
    // functionName is captured by copy because the callback can run after this call has returned;
    // paths are pushed with their lengths, so zero bytes inside them survive. A size that is not a
    // number reads as 0.
    resizeImageFile(source, destination, lua_tonumber(L, 4),
                    [functionName](const std::string& savedPath, const std::string& destinationPath) {
                        callGlobalFunctionByName(functionName, [&](lua_State* state) {
                            lua_pushlstring(state, savedPath.data(), savedPath.size());
                            lua_pushlstring(state, destinationPath.data(), destinationPath.size());
                            return 2;
                        });
                    });
    return 0;
}
