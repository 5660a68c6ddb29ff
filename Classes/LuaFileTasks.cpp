/*
 * Two globals start background download and unzip tasks. Each gives the script's handler reference
 * to the task and answers true at once.
 */
#include "LuaFileTasks.h"

#include <string>

#include "DownAsset.h"
#include "LuaScriptHelpers.h"
#include "UnZipAsset.h"
#include "lua/LuaBinding.h"

int lua_downFileAsync(lua_State* L) {
    if (lua_gettop(L) != 4) return 0;
    const int handler = makeHandlerReference(L, 4);
    if (handler == 0) return 0;
    // The created task is not kept here; it reports only through the handler.
    cocos2d::CDownAsset::create(scriptText(L, 1), scriptText(L, 2), scriptText(L, 3), handler);
    lua_pushboolean(L, 1);
    return 1;
}

int lua_unZipAsync(lua_State* L) {
    if (lua_gettop(L) != 3) return 0;
    const int handler = makeHandlerReference(L, 3);
    if (handler == 0) return 0;
    cocos2d::CUnZipAsset::create(scriptText(L, 1), scriptText(L, 2), handler);
    lua_pushboolean(L, 1);
    return 1;
}
