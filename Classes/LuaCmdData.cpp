/*
 * Binds the command buffer's header, write and read calls to script methods. Every method finds
 * its buffer through self at stack index 1. Push methods go through pushTarget, which also
 * requires exactly two stack values, while getters and readers accept any count. Writes narrow the
 * script's integer bits to the field width before calling the buffer. Reads come back as
 * optionals, and an empty one gives the script no result.
 */
#include "LuaCmdData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>

#include "CCmd_Data.h"
#include "lua/LuaBinding.h"
#include "LuaInteger64.h"

using cocos2d::CCmd_Data;

namespace {

const char kTypeName[] = "cc.CCmd_Data";

// Null when index 1 is not a live object of this type; every method checks this before touching
// the buffer.
CCmd_Data* self(lua_State* L) {
    return toScriptObject<CCmd_Data>(L, 1, kTypeName);
}

// Keeps the low 16 bits: 65537 gives 1, and -1 gives 65535.
uint16_t low16(lua_State* L, int index) {
    return static_cast<uint16_t>(toScriptIntegerBits(L, index));
}

/// The buffer for a push: exactly 2 stack values and a live object as the first.
CCmd_Data* pushTarget(lua_State* L) {
    return lua_gettop(L) == 2 ? self(L) : nullptr;
}

int lua_CCmd_Data_create(lua_State* L) {
    // Any count other than 2 (class table and length) makes a zero-length buffer; a length of
    // 70000 keeps its low 16 bits, 4464.
    const uint16_t len = lua_gettop(L) == 2 ? low16(L, 2) : 0;
    return pushScriptObject(L, CCmd_Data::create(len), kTypeName);
}

int lua_CCmd_Data_setcmdinfo(lua_State* L) {
    if (lua_gettop(L) != 3) return 0;
    CCmd_Data* data = self(L);
    // Both codes go through low16, so 65536 is stored as 0.
    if (data != nullptr) data->setCmdInfo(low16(L, 2), low16(L, 3));
    return 0;
}

// Shared by the four getters. It calls the given const member and pushes its 16-bit value as an
// integer, which is never negative.
int pushCount(lua_State* L, uint16_t (CCmd_Data::*getter)() const) {
    CCmd_Data* data = self(L);
    if (data == nullptr) return 0;
    lua_pushinteger(L, (data->*getter)());
    return 1;
}

int lua_CCmd_Data_getmain(lua_State* L) {
    return pushCount(L, &CCmd_Data::getMain);
}
int lua_CCmd_Data_getsub(lua_State* L) {
    return pushCount(L, &CCmd_Data::getSub);
}
int lua_CCmd_Data_getlen(lua_State* L) {
    return pushCount(L, &CCmd_Data::getLen);
}
int lua_CCmd_Data_getcurlen(lua_State* L) {
    return pushCount(L, &CCmd_Data::getCurLen);
}

int lua_CCmd_Data_pushbool(lua_State* L) {
    if (CCmd_Data* data = pushTarget(L)) data->pushBool(lua_toboolean(L, 2) != 0);
    return 0;
}

int lua_CCmd_Data_pushbyte(lua_State* L) {
    // Keeps the low 8 bits: 256 writes 0, and -1 writes 255.
    if (CCmd_Data* data = pushTarget(L)) data->pushByte(static_cast<uint8_t>(toScriptIntegerBits(L, 2)));
    return 0;
}

int lua_CCmd_Data_pushword(lua_State* L) {
    if (CCmd_Data* data = pushTarget(L)) data->pushWord(static_cast<uint16_t>(toScriptIntegerBits(L, 2)));
    return 0;
}

int lua_CCmd_Data_pushshort(lua_State* L) {
    // The low 16 bits, the same bytes as pushword.
    if (CCmd_Data* data = pushTarget(L))
        data->pushShort(static_cast<int16_t>(static_cast<uint16_t>(toScriptIntegerBits(L, 2))));
    return 0;
}

int lua_CCmd_Data_pushint(lua_State* L) {
    if (CCmd_Data* data = pushTarget(L))
        data->pushInt(static_cast<int32_t>(static_cast<uint32_t>(toScriptIntegerBits(L, 2))));
    return 0;
}

int lua_CCmd_Data_pushdword(lua_State* L) {
    // Same bytes as pushint; only the signedness passed to the buffer differs.
    if (CCmd_Data* data = pushTarget(L)) data->pushDword(static_cast<uint32_t>(toScriptIntegerBits(L, 2)));
    return 0;
}

int lua_CCmd_Data_pushfloat(lua_State* L) {
    if (CCmd_Data* data = pushTarget(L)) data->pushFloat(toScriptFloat(L, 2));
    return 0;
}

int lua_CCmd_Data_pushdouble(lua_State* L) {
    CCmd_Data* data = pushTarget(L);
    if (data == nullptr) return 0;
    // lua_tonumber reads numbers and numeric texts; any other value writes 0.0.
    data->pushDouble(lua_tonumber(L, 2));
    return 1;  // without a push: the script gets the value it passed
}

int lua_CCmd_Data_pushscore(lua_State* L) {
    // The score goes through readInteger64Operand rather than toScriptIntegerBits, so it is not
    // reduced to a narrower field here.
    if (CCmd_Data* data = pushTarget(L)) data->pushScore(readInteger64Operand(L, 2));
    return 0;
}

int lua_CCmd_Data_pushstring(lua_State* L) {
    // The stack must hold the object, the text and the field size in units; any other count does
    // nothing.
    if (lua_gettop(L) != 3) return 0;
    CCmd_Data* data = self(L);
    if (data == nullptr) return 0;
    const uint16_t count = low16(L, 3);
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);  // strings, and numbers as their text
    // A value that is not a text passes a null pointer with length 0 on to pushString, together
    // with the field size.
    data->pushString(text, text == nullptr ? 0 : length, count);
    return 0;
}

int lua_CCmd_Data_resetread(lua_State* L) {
    CCmd_Data* data = self(L);
    if (data == nullptr) return 0;
    data->resetRead();
    return 1;  // without a push: the last argument, the object itself when there is none
}

// Shared by readbyte, readword, readshort and readint: the buffer's optional becomes a Lua
// integer, or no result when it is empty.
template <typename T>
int pushReadInteger(lua_State* L, std::optional<T> (CCmd_Data::*read)()) {
    CCmd_Data* data = self(L);
    if (data == nullptr) return 0;
    const std::optional<T> value = (data->*read)();
    if (!value) return 0;
    lua_pushinteger(L, static_cast<lua_Integer>(*value));
    return 1;
}

// Same shape as pushReadInteger but pushes a Lua number; readdword goes this way, so a dword comes
// back as a number rather than an integer.
template <typename T>
int pushReadNumber(lua_State* L, std::optional<T> (CCmd_Data::*read)()) {
    CCmd_Data* data = self(L);
    if (data == nullptr) return 0;
    const std::optional<T> value = (data->*read)();
    if (!value) return 0;
    lua_pushnumber(L, static_cast<lua_Number>(*value));
    return 1;
}

int lua_CCmd_Data_readbool(lua_State* L) {
    CCmd_Data* data = self(L);
    if (data == nullptr) return 0;
    const std::optional<bool> value = data->readBool();
    if (!value) return 0;
    lua_pushboolean(L, *value ? 1 : 0);
    return 1;
}

int lua_CCmd_Data_readbyte(lua_State* L) {
    return pushReadInteger(L, &CCmd_Data::readByte);
}
int lua_CCmd_Data_readword(lua_State* L) {
    return pushReadInteger(L, &CCmd_Data::readWord);
}
int lua_CCmd_Data_readshort(lua_State* L) {
    return pushReadInteger(L, &CCmd_Data::readShort);
}
int lua_CCmd_Data_readint(lua_State* L) {
    return pushReadInteger(L, &CCmd_Data::readInt);
}
int lua_CCmd_Data_readdword(lua_State* L) {
    return pushReadNumber(L, &CCmd_Data::readDword);
}
int lua_CCmd_Data_readfloat(lua_State* L) {
    return pushReadNumber(L, &CCmd_Data::readFloat);
}
int lua_CCmd_Data_readdouble(lua_State* L) {
    return pushReadNumber(L, &CCmd_Data::readDouble);
}

int lua_CCmd_Data_readscore(lua_State* L) {
    CCmd_Data* data = self(L);
    if (data == nullptr) return 0;
    // The target Integer64 is checked before reading, so a wrong second argument leaves the read
    // position where it was.
    cocos2d::Integer64* target = toInteger64(L, 2);
    if (target == nullptr) return 0;
    const std::optional<int64_t> value = data->readScore();
    // An empty read leaves the target's value as it was.
    if (!value) return 0;
    target->setValue(*value);
    return 1;  // without a push: the last argument, the Integer64
}

int lua_CCmd_Data_readstring(lua_State* L) {
    const int top = lua_gettop(L);
    // The stack holds either the object alone or the object and a unit count for the field.
    if (top != 1 && top != 2) return 0;
    CCmd_Data* data = self(L);
    if (data == nullptr) return 0;
    // Without a count, nullopt goes on to readString instead of a length.
    const std::optional<uint16_t> count = top == 2 ? std::optional<uint16_t>(low16(L, 2)) : std::nullopt;
    const std::optional<std::string> text = data->readString(count);
    if (!text) return 0;
    // lua_pushstring stops at the first zero byte, so text after an embedded zero is not returned.
    lua_pushstring(L, text->c_str());
    return 1;
}

const luaL_Reg kMethods[] = {
    {"create", lua_CCmd_Data_create},         {"setcmdinfo", lua_CCmd_Data_setcmdinfo},
    {"getmain", lua_CCmd_Data_getmain},       {"getsub", lua_CCmd_Data_getsub},
    {"getlen", lua_CCmd_Data_getlen},         {"getcurlen", lua_CCmd_Data_getcurlen},
    {"pushbool", lua_CCmd_Data_pushbool},     {"pushbyte", lua_CCmd_Data_pushbyte},
    {"pushword", lua_CCmd_Data_pushword},     {"pushshort", lua_CCmd_Data_pushshort},
    {"pushint", lua_CCmd_Data_pushint},       {"pushdword", lua_CCmd_Data_pushdword},
    {"pushfloat", lua_CCmd_Data_pushfloat},   {"pushdouble", lua_CCmd_Data_pushdouble},
    {"pushscore", lua_CCmd_Data_pushscore},   {"pushstring", lua_CCmd_Data_pushstring},
    {"resetread", lua_CCmd_Data_resetread},   {"readbool", lua_CCmd_Data_readbool},
    {"readbyte", lua_CCmd_Data_readbyte},     {"readword", lua_CCmd_Data_readword},
    {"readshort", lua_CCmd_Data_readshort},   {"readint", lua_CCmd_Data_readint},
    {"readdword", lua_CCmd_Data_readdword},   {"readfloat", lua_CCmd_Data_readfloat},
    {"readdouble", lua_CCmd_Data_readdouble}, {"readscore", lua_CCmd_Data_readscore},
    {"readstring", lua_CCmd_Data_readstring}, {nullptr, nullptr},
};

}  // namespace

void registerCmdData() {
    registerScriptClass("CCmd_Data", kTypeName, "cc.Node", kMethods, typeid(CCmd_Data).name(), true);
}
