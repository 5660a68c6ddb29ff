#pragma once

// Script methods of the 64-bit integer (class table `Integer64`, type "cc.Integer64"): arithmetic and
// comparison metamethods that always make new objects, methods that change a value in place, and texts
// in bases 10, 2, 8 and 16. All arithmetic wraps modulo 2^64; division by zero, a negative exponent and
// an unsupported base raise script errors ("div by zero", "mod by zero", "pow by nagtive number %d",
// "Unsupport base %d").
//
// A string that holds a decimal integer (an optional sign and digits only), given to `new` or as an operand
// of the methods, is read exactly and saturates at the 64-bit limits; other strings go through lua_tonumber.
// Numbers become 64-bit values by truncation toward zero; numbers outside the signed 64-bit range wrap
// modulo 2^64 like the arithmetic (2^63 gives the most negative value); NaN and infinities give 0. The
// same rule reads the base of getstring, so a NaN base means base 0 (decimal).
//
// Main thread only.

#include <cstdint>

#include "Integer64.h"
#include "lua/LuaHeaders.h"

/// Makes a new autoreleased Integer64 with the value and pushes it as "cc.Integer64". Returns 1.
int pushInteger64(lua_State* L, int64_t value);

/// The live Integer64 at `index`; null for any other value and for a destroyed object.
cocos2d::Integer64* toInteger64(lua_State* L, int index);

/// Operand of the metamethods and getstring: an Integer64 gives its value (0 when destroyed), a value
/// of Lua type number gives the number truncated, anything else (a numeric string too) gives 0.
int64_t readInteger64Arg(lua_State* L, int index);

/// Operand of setvalue, add, sub, the comparison methods and CCmd_Data's pushscore: an Integer64 gives
/// its value, a decimal integer string its exact value (saturated), anything else goes through
/// lua_tonumber (other numeric strings count) and is truncated.
int64_t readInteger64Operand(lua_State* L, int index);

/// Registers the class `Integer64` ("cc.Integer64", base "cc.Node", no collector) with its methods in
/// their fixed order, and enters it into the two type-name maps.
void registerInteger64();
