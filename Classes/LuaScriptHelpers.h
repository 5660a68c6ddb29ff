#pragma once

// Small helpers shared by the program's script functions: reading a text argument. Main thread only.

#include <string>

#include "lua/LuaHeaders.h"

/// The value at `index` read as a text the plain way (lua_tostring: strings, and numbers as their text)
/// up to its first zero byte; an empty text for any other value.
std::string scriptText(lua_State* L, int index);
