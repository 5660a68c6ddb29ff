#include "lua/LuaLog.h"

#include <cstdio>
#include <string>

#include "base/Log.h"

namespace cocos2d {

void luaLogError(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    log("[LUA ERROR] %s", buffer);
}

}  // namespace cocos2d
