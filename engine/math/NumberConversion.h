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

/// A script number truncated toward zero and clamped to [low, high] (low <= high); NaN reads as 0
/// before clamping. For fields whose range the script cannot leave (a count, an opacity).
int64_t numberToClampedInteger(double number, int64_t low, int64_t high);

/// A double as an IEEE 754 single, rounded to nearest: magnitudes beyond the largest single become
/// infinities, NaN stays NaN. (A plain C++ conversion of an out-of-range value is undefined.)
float numberToFloat(double number);

/// The two's complement pattern of a signed value and back, without implementation-defined conversions.
uint64_t int64ToBits(int64_t value);
int64_t bitsToInt64(uint64_t bits);

}  // namespace cocos2d
