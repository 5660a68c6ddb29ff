#pragma once

#include <cstddef>
#include <cstdint>

/// Signed 64-bit arithmetic as scripts see it through `Integer64`. Everything here is exact modulo
/// 2^64: results that do not fit wrap around in two's complement, never an error and never undefined
/// behaviour. (Script numbers become 64-bit values through cocos2d::numberToInt64.) Pure functions, no
/// state; any thread may call them.
namespace int64math {

int64_t add(int64_t a, int64_t b);
int64_t sub(int64_t a, int64_t b);
int64_t mul(int64_t a, int64_t b);
int64_t neg(int64_t a);

/// Quotient truncated toward zero. A divisor of 0 gives 0 (the script methods raise their own error
/// before asking). The most negative value divided by -1 gives the most negative value.
int64_t div(int64_t a, int64_t b);

/// Remainder with the sign of the dividend. A divisor of 0 gives 0 (the script methods raise their
/// own error before asking). Any value modulo -1 is 0.
int64_t mod(int64_t a, int64_t b);

/// base^exponent modulo 2^64 by repeated squaring, for exponent >= 1. Exponent 0 gives 1
/// (0^0 included); a negative exponent gives 0 (callers raise their own error first).
int64_t powInt64(int64_t base, int64_t exponent);

/// Text of a value in one of the bases 0/10 (signed decimal), 2 (64 digits), 8 (22 digits: the
/// first holds bit 63 alone, the rest three bits each), 16 (16 upper-case digits). The last three
/// show the two's complement pattern with leading zeros. Writes the text and a terminating zero
/// into `out` (at least kInt64TextBufferSize bytes) and returns its length; returns 0 and writes
/// nothing for any other base.
size_t formatInt64(int64_t value, int64_t base, char* out);

/// Reads a text that is a decimal integer: an optional '+' or '-' and then one or more digits '0'-'9',
/// nothing else (no spaces, no fraction, no exponent). The value is exact; a magnitude beyond the
/// signed 64-bit range saturates at INT64_MAX or INT64_MIN. Returns false, leaving *value alone, for
/// any other text (also a null or empty one).
bool parseDecimalInt64(const char* text, size_t length, int64_t* value);

/// Room for the longest text of `formatInt64` (64 binary digits) and its terminator.
constexpr size_t kInt64TextBufferSize = 65;

}  // namespace int64math
