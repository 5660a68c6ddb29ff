#pragma once

#include <cstdint>

/// Conversions of a double (a script number) to the integer and float fields the engine and the
/// script classes store. Every double has a defined result here: the plain C++ conversions are
/// undefined for NaN, infinities and out-of-range values. Pure functions; any thread may call them.
namespace cocos2d {

/// A script number as a 64-bit pattern: truncated toward zero and reduced modulo 2^64, exactly
/// (so 2^64 + 3 gives 3 and -1 gives 2^64 - 1). NaN and the infinities give 0. The low bits of the
/// result are what 8-, 16- and 32-bit fields store.
uint64_t numberToBits(double number);

/// `numberToBits` read as a signed value: in-range numbers truncate toward zero as usual, numbers
/// outside the signed 64-bit range wrap modulo 2^64, NaN and infinities give 0.
int64_t numberToInt64(double number);

/// A double as an IEEE 754 single, rounded to nearest: magnitudes beyond the largest single become
/// infinities, NaN stays NaN. (A plain C++ conversion of an out-of-range value is undefined.)
float numberToFloat(double number);

}  // namespace cocos2d
