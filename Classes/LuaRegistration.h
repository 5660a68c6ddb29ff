#pragma once

// The registrar of the program's native script API. Start-up calls registerCustomLuaFunctions once, on
// the main thread, after lua_module_register and before the first script runs (the global table is then
// on top of the Lua stack, where the class tables go).

#include "lua/LuaHeaders.h"

/// Registers the program's native API in its fixed order: the cjson preload, the classes and class-less
/// groups, then the global functions. Returns 0 always.
int registerCustomLuaFunctions();

/// Stores lua-cjson's opener under package.preload["cjson"] (a function without upvalues) from a
/// null-terminated table of name/opener rows, and leaves the Lua stack as it was. Scripts then get the
/// module with require "cjson" without any file being read.
void preloadLuaExtensions(lua_State* L);
