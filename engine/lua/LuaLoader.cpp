/*
 * Implements the require searcher: it turns the module name into a path stem, reads package.path,
 * finds the first matching file and loads it through the state's own LuaStack, so that the stack's
 * decoding applies.
 */
#include "lua/LuaLoader.h"

#include <string>

#include "lua/LuaScriptFiles.h"
#include "lua/LuaStack.h"

int cocos2dx_lua_loader(lua_State* L) {
    // A non-string name gives no value, which require takes as not found here.
    if (!lua_isstring(L, 1)) return 0;
    const std::string stem = cocos2d::moduleNameToPath(lua_tostring(L, 1));

    std::string searchPath;
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "path");
        if (lua_isstring(L, -1)) searchPath = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    const std::string found = cocos2d::findModuleFile(stem, searchPath);
    if (found.empty()) return 0;

    // The stack is read back from the registry slot that LuaStack::init fills.
    cocos2d::LuaStack* stack = cocos2d::LuaStack::fromState(L);
    if (stack == nullptr) {
        lua_pushfstring(L, "cannot load %s: no script stack", found.c_str());
        return 1;
    }
    const cocos2d::ScriptFile file = cocos2d::readScriptFile(found);
    // The status is not looked at: the compiled chunk or the error message is the searcher's answer.
    stack->luaLoadBuffer(L, reinterpret_cast<const char*>(file.data.getBytes()),
                         file.found ? static_cast<size_t>(file.data.getSize()) : 0, found.c_str());
    return 1;
}
