#pragma once

// The Lua C API (LuaJIT) and tolua++, included with C linkage in one place.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <tolua++.h>
