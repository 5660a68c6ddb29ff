#include "LuaGlobalFunctions.h"

#include <string>

#include "ByteStore.h"
#include "DirectoryTree.h"
#include "SystemCalls.h"
#include "platform/MessageBox.h"

namespace {

// The text at `index` up to its first zero byte; false when the value is neither a text nor a number.
bool readText(lua_State* L, int index, std::string* text) {
    if (!lua_isstring(L, index)) return false;
    *text = lua_tostring(L, index);
    return true;
}

// True when the stack holds exactly `count` values and each of them is a text (or a number).
bool exactTexts(lua_State* L, int count) {
    if (lua_gettop(L) != count) return false;
    for (int i = 1; i <= count; ++i) {
        if (!lua_isstring(L, i)) return false;
    }
    return true;
}

}  // namespace

int lua_saveByEncrypt(lua_State* L) {
    if (!exactTexts(L, 3)) return 0;
    byte_store::save(lua_tostring(L, 1), lua_tostring(L, 2), lua_tostring(L, 3));
    return 0;
}

int lua_readByDecrypt(lua_State* L) {
    if (!exactTexts(L, 2)) return 0;
    const std::string value = byte_store::read(lua_tostring(L, 1), lua_tostring(L, 2));
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

int lua_createDirectory(lua_State* L) {
    std::string path;
    if (!readText(L, 1, &path)) return 0;
    lua_pushboolean(L, makeDirectory(path));
    return 1;
}

int lua_removeDirectory(lua_State* L) {
    std::string path;
    if (!readText(L, 1, &path)) return 0;
    lua_pushboolean(L, removeDirectoryTree(path));
    return 1;
}

int lua_currentTime(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(currentTimeMillis()));
    return 1;
}

int lua_onUpDateBaseApp(lua_State* L) {
    std::string text;
    if (!readText(L, 1, &text)) return 0;
    openFileManager(text);  // a desktop without a file manager is not the script's failure
    lua_pushboolean(L, 1);
    return 1;
}

int lua_nativeMessageBox(lua_State* L) {
    if (exactTexts(L, 2)) cocos2d::MessageBox(lua_tostring(L, 1), lua_tostring(L, 2));
    if (lua_gettop(L) == 0) lua_pushnil(L);  // no last argument to give back
    return 1;                                // without a push: the script gets its last argument
}

int lua_isDebug(lua_State* L) {
    lua_pushboolean(L, 0);
    return 1;
}

int lua_containEmoji(lua_State* L) {
    lua_pushboolean(L, exactTexts(L, 1) && containEmoji(lua_tostring(L, 1)));
    return 1;
}
