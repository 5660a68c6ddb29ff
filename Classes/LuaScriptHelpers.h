#pragma once

// Small helpers shared by the program's script functions: reading a text argument, and calling a script
// callback that is named by a global function's name rather than held as a handler reference (the
// HTTP download result and the image resize result). Main thread only.

#include <functional>
#include <string>

#include "lua/LuaHeaders.h"

/// The value at `index` read as a text the plain way (lua_tostring: strings, and numbers as their text)
/// up to its first zero byte; an empty text for any other value.
std::string scriptText(lua_State* L, int index);

/// Looks the global `name` up (lua_getfield on the globals table). When it is not a function it is
/// popped and nothing is called. Otherwise `pushArguments` pushes the arguments and returns their count,
/// and the function is called with lua_pcall, no results and no message handler; an error is logged as
/// "call lua fun error:<message>" and popped. The Lua stack is left as it was found. Main thread only.
void callGlobalFunctionByName(const std::string& name, const std::function<int(lua_State*)>& pushArguments);
