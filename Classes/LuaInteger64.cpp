/*
 * Binds the 64-bit integer class to scripts. The metamethods read both operands with
 * readInteger64Arg and always return a new object made by pushInteger64, while the named methods
 * act on their first argument through methodTarget and read the operand with readInteger64Operand.
 * The two readers differ: only the second one parses decimal strings exactly. registerInteger64
 * installs kMethods under kTypeName, and that same name is used to push objects and to find them
 * again.
 */
#include "LuaInteger64.h"

#include <typeinfo>

#include "Int64Math.h"
#include "lua/LuaBinding.h"

using cocos2d::Integer64;

namespace {

// Must match in pushInteger64, toInteger64 and registerInteger64, or lookups of pushed objects
// fail.
const char kTypeName[] = "cc.Integer64";

// Error messages raise with luaL_error, which does not return: nothing with a destructor may be alive
// in the frames that call it.

// A value read as a plain number (lua_tonumber, truncated), except that a string holding a decimal
// integer is read exactly, saturating at the 64-bit limits: through a double, "9223372036854775807"
// would become 2^63 and wrap to the most negative value.
int64_t readNumberOrDecimalText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        int64_t value = 0;
        if (int64math::parseDecimalInt64(text, length, &value)) return value;
    }
    return toScriptInteger(L, index);
}

int lua_Integer64_new(lua_State* L) {
    const int top = lua_gettop(L);
    // Integer64.new("5") gives 5. Integer64:new("5") sees two values and returns nothing, and
    // Integer64:new() reads the class table as 0.
    if (top >= 2) return 0;
    // Read as a plain number: an Integer64 (or the class table of a method call) gives 0.
    const int64_t value = top == 1 ? readNumberOrDecimalText(L, 1) : 0;
    return pushInteger64(L, value);
}

int lua_Integer64_add(lua_State* L) {
    return pushInteger64(L, int64math::add(readInteger64Arg(L, 1), readInteger64Arg(L, 2)));
}

int lua_Integer64_sub(lua_State* L) {
    return pushInteger64(L, int64math::sub(readInteger64Arg(L, 1), readInteger64Arg(L, 2)));
}

int lua_Integer64_mul(lua_State* L) {
    return pushInteger64(L, int64math::mul(readInteger64Arg(L, 1), readInteger64Arg(L, 2)));
}

int lua_Integer64_div(lua_State* L) {
    const int64_t a = readInteger64Arg(L, 1);
    const int64_t b = readInteger64Arg(L, 2);
    // The zero check comes before int64math::div is called; a and b are plain integers, so nothing
    // is left to destroy when luaL_error jumps out.
    if (b == 0) return luaL_error(L, "div by zero");
    return pushInteger64(L, int64math::div(a, b));
}

int lua_Integer64_mod(lua_State* L) {
    const int64_t a = readInteger64Arg(L, 1);
    const int64_t b = readInteger64Arg(L, 2);
    if (b == 0) return luaL_error(L, "mod by zero");
    return pushInteger64(L, int64math::mod(a, b));
}

int lua_Integer64_unm(lua_State* L) {
    return pushInteger64(L, int64math::neg(readInteger64Arg(L, 1)));
}

/// The low 32 bits as a signed integer, for the %d of an error message.
int low32(int64_t value) {
    // Only the low 32 bits survive: 4294967301 (2^32 + 5) prints as 5, and -3 prints as -3.
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

int lua_Integer64_pow(lua_State* L) {
    const int64_t a = readInteger64Arg(L, 1);
    const int64_t b = readInteger64Arg(L, 2);
    if (b < 0) return luaL_error(L, "pow by nagtive number %d", low32(b));
    // A zero exponent gives 1 without calling powInt64, so 0 ^ 0 is 1.
    return pushInteger64(L, b == 0 ? 1 : int64math::powInt64(a, b));
}

int lua_Integer64_eq(lua_State* L) {
    lua_pushboolean(L, readInteger64Arg(L, 1) == readInteger64Arg(L, 2));
    return 1;
}

int lua_Integer64_lt(lua_State* L) {
    lua_pushboolean(L, readInteger64Arg(L, 1) < readInteger64Arg(L, 2));
    return 1;
}

int lua_Integer64_le(lua_State* L) {
    lua_pushboolean(L, readInteger64Arg(L, 1) <= readInteger64Arg(L, 2));
    return 1;
}

int lua_Integer64_tostring(lua_State* L) {
    // Only a single value is formatted; any other count returns nothing.
    if (lua_gettop(L) != 1) return 0;
    char text[int64math::kInt64TextBufferSize];
    const size_t length = int64math::formatInt64(readInteger64Arg(L, 1), 10, text);
    lua_pushlstring(L, text, length);
    return 1;
}

int lua_Integer64_getstring(lua_State* L) {
    const int64_t value = readInteger64Arg(L, 1);
    // With no base given the base is 0, which formatInt64 takes as decimal. An unsupported base
    // makes it return length 0, so base 3 raises "Unsupport base 3".
    const int64_t base = lua_gettop(L) >= 2 ? toScriptInteger(L, 2) : 0;
    char text[int64math::kInt64TextBufferSize];
    const size_t length = int64math::formatInt64(value, base, text);
    if (length == 0) return luaL_error(L, "Unsupport base %d", low32(base));
    lua_pushlstring(L, text, length);
    return 1;
}

/// The object of a method that takes exactly (object, operand).
Integer64* methodTarget(lua_State* L) {
    // Null when the count is not 2 or the first value is not a live Integer64, and the callers
    // then do nothing.
    return lua_gettop(L) == 2 ? toInteger64(L, 1) : nullptr;
}

int lua_Integer64_setvalue(lua_State* L) {
    if (Integer64* object = methodTarget(L)) object->setValue(readInteger64Operand(L, 2));
    return 0;
}

int lua_Integer64_getvalue(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    const Integer64* object = toInteger64(L, 1);
    // The nearest double; exact only up to 2^53.
    lua_pushnumber(L, object != nullptr ? static_cast<lua_Number>(object->getValue()) : 0);
    return 1;
}

int lua_Integer64_addInPlace(lua_State* L) {
    if (Integer64* object = methodTarget(L)) {
        // The object itself changes, so every script reference to it sees the new value, whereas
        // __add leaves both operands unchanged.
        object->setValue(int64math::add(object->getValue(), readInteger64Operand(L, 2)));
    }
    return 0;
}

int lua_Integer64_subInPlace(lua_State* L) {
    if (Integer64* object = methodTarget(L)) {
        object->setValue(int64math::sub(object->getValue(), readInteger64Operand(L, 2)));
    }
    return 0;
}

template <typename Compare>
int compareMethod(lua_State* L, Compare compare) {
    const Integer64* object = methodTarget(L);
    // When there is no target the method returns no value, and an assignment from it reads nil.
    if (object == nullptr) return 0;
    lua_pushboolean(L, compare(object->getValue(), readInteger64Operand(L, 2)));
    return 1;
}

int lua_Integer64_more(lua_State* L) {
    return compareMethod(L, [](int64_t a, int64_t b) { return a > b; });
}
int lua_Integer64_less(lua_State* L) {
    return compareMethod(L, [](int64_t a, int64_t b) { return a < b; });
}
int lua_Integer64_moreex(lua_State* L) {
    return compareMethod(L, [](int64_t a, int64_t b) { return a >= b; });
}
int lua_Integer64_lessex(lua_State* L) {
    return compareMethod(L, [](int64_t a, int64_t b) { return a <= b; });
}

// Registered in this order; the null row ends the table.
const luaL_Reg kMethods[] = {
    {"new", lua_Integer64_new},
    {"__add", lua_Integer64_add},
    {"__sub", lua_Integer64_sub},
    {"__mul", lua_Integer64_mul},
    {"__div", lua_Integer64_div},
    {"__mod", lua_Integer64_mod},
    {"__unm", lua_Integer64_unm},
    {"__pow", lua_Integer64_pow},
    {"__eq", lua_Integer64_eq},
    {"__lt", lua_Integer64_lt},
    {"__le", lua_Integer64_le},
    {"__tostring", lua_Integer64_tostring},
    {"getstring", lua_Integer64_getstring},
    {"setvalue", lua_Integer64_setvalue},
    {"getvalue", lua_Integer64_getvalue},
    {"add", lua_Integer64_addInPlace},
    {"sub", lua_Integer64_subInPlace},
    {"more", lua_Integer64_more},
    {"less", lua_Integer64_less},
    {"moreex", lua_Integer64_moreex},
    {"lessex", lua_Integer64_lessex},
    {nullptr, nullptr},
};

}  // namespace

int pushInteger64(lua_State* L, int64_t value) {
    // The object is autoreleased by create, so the script binding decides how long it lives.
    return pushScriptObject(L, Integer64::create(value), kTypeName);
}

Integer64* toInteger64(lua_State* L, int index) {
    return toScriptObject<Integer64>(L, index, kTypeName);
}

int64_t readInteger64Arg(lua_State* L, int index) {
    if (const Integer64* object = toInteger64(L, index)) return object->getValue();
    if (lua_type(L, index) == LUA_TNUMBER) return toScriptInteger(L, index);
    return 0;  // a destroyed object, a numeric string, anything else
}

int64_t readInteger64Operand(lua_State* L, int index) {
    if (const Integer64* object = toInteger64(L, index)) return object->getValue();
    // Decimal strings are read exactly here; other strings go through lua_tonumber.
    return readNumberOrDecimalText(L, index);
}

void registerInteger64() {
    registerScriptClass("Integer64", kTypeName, "cc.Node", kMethods, typeid(Integer64).name(), true);
}
