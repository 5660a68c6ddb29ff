#pragma once

// The script global `md5` (registered among the global functions by LuaRegistration.cpp).
//
//   md5(text) -> 32 upper-case hexadecimal digits of the MD5 digest of the text's bytes before its first
//   zero byte. Exactly one argument, a string or a number (digested as its text); with any other count,
//   any other value or an empty text it returns no value at all.
//
// Main thread only.

#include "lua/LuaHeaders.h"

int lua_md5(lua_State* L);
