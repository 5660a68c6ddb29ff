#pragma once

// Error lines of the binding layer ("[LUA ERROR] ..."), printed through the engine's log.
// Script texts and error messages only: never a key.

#include <cstdarg>

namespace cocos2d {

void luaLogError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace cocos2d
