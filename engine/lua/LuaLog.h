#pragma once

// Error lines of the binding layer ("[LUA ERROR] ..."), printed through the engine's log.
// Script texts and error messages only: never a key.

#include <cstdarg>

#include "lua/LuaHeaders.h"

namespace cocos2d {

void luaLogError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/// The scripts' `print`: each argument as the global `tostring` gives it, separated by tabs, as one line
/// of the engine's log, so that script lines reach the console (and the debug log) in order with the
/// engine's own. Raises the standard error when `tostring` gives something other than a string.
int luaPrint(lua_State* L);

}  // namespace cocos2d
