#include "LuaFileTasks.h"

#include <string>

#include "DownAsset.h"
#include "UnZipAsset.h"
#include "lua/LuaBinding.h"

namespace {

std::string text(lua_State* L, int index) {
    const char* value = lua_tostring(L, index);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

int lua_downFileAsync(lua_State* L) {
    if (lua_gettop(L) != 4) return 0;
    const int handler = makeHandlerReference(L, 4);
    if (handler == 0) return 0;
    cocos2d::CDownAsset::create(text(L, 1), text(L, 2), text(L, 3), handler);
    lua_pushboolean(L, 1);
    return 1;
}

int lua_unZipAsync(lua_State* L) {
    if (lua_gettop(L) != 3) return 0;
    const int handler = makeHandlerReference(L, 3);
    if (handler == 0) return 0;
    cocos2d::CUnZipAsset::create(text(L, 1), text(L, 2), handler);
    lua_pushboolean(L, 1);
    return 1;
}
