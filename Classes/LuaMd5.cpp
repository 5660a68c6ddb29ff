#include "LuaMd5.h"

#include <cstring>
#include <string>

#include "Md5Digest.h"

int lua_md5(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    const int type = lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);  // a number becomes its text
    if (text == nullptr || length == 0) return 0;
    // The digest covers the bytes before the first zero byte, as a C text would.
    const std::string digest = md5OfString(std::string(text, ::strnlen(text, length)));
    lua_pushlstring(L, digest.data(), digest.size());
    return 1;
}
