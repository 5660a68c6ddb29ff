/*
 * Reads a script value as a C++ text.
 */
#include "LuaScriptHelpers.h"

std::string scriptText(lua_State* L, int index) {
    const char* value = lua_tostring(L, index);
    return value != nullptr ? std::string(value) : std::string();
}
