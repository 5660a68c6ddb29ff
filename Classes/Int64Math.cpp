/*
 * Wrapping signed 64-bit arithmetic: add, sub, mul, neg and powInt64 work on unsigned bit
 * patterns, where overflow wraps by definition, and then convert back. div and mod answer the
 * divisors 0 and -1 themselves, and formatting and parsing work on unsigned magnitudes.
 */
#include "Int64Math.h"

#include "math/NumberConversion.h"

namespace int64math {

namespace {

// Between a signed value and its two's complement pattern, well-defined in every language version.
using cocos2d::bitsToInt64;
using cocos2d::int64ToBits;

const char kDigits[] = "0123456789ABCDEF";

}  // namespace

int64_t add(int64_t a, int64_t b) {
    return bitsToInt64(int64ToBits(a) + int64ToBits(b));
}
int64_t sub(int64_t a, int64_t b) {
    return bitsToInt64(int64ToBits(a) - int64ToBits(b));
}
int64_t mul(int64_t a, int64_t b) {
    return bitsToInt64(int64ToBits(a) * int64ToBits(b));
}
int64_t neg(int64_t a) {
    return bitsToInt64(0 - int64ToBits(a));
}

int64_t div(int64_t a, int64_t b) {
    if (b == 0) return 0;
    // neg wraps, so the most negative value divided by -1 gives itself; for every other dividend
    // the result equals a / b.
    if (b == -1) return neg(a);  // the one quotient that overflows
    return a / b;
}

int64_t mod(int64_t a, int64_t b) {
    // The native operator is undefined for the most negative value % -1, although the remainder is
    // 0.
    if (b == 0 || b == -1) return 0;
    return a % b;
}

int64_t powInt64(int64_t base, int64_t exponent) {
    if (exponent < 0) return 0;
    uint64_t result = 1;
    uint64_t square = int64ToBits(base);
    uint64_t e = static_cast<uint64_t>(exponent);
    while (e != 0) {
        // Square-and-multiply: exponent 5 (binary 101) with base 3 sets result to 3, squares to 9
        // and then 81, and sets result to 243.
        if (e & 1u) result *= square;
        e >>= 1;
        if (e != 0) square *= square;
    }
    return bitsToInt64(result);
}

size_t formatInt64(int64_t value, int64_t base, char* out) {
    char* digits = out;
    size_t length = 0;
    const uint64_t bits = int64ToBits(value);
    switch (base) {
        case 0:
        case 10: {
            // The magnitude in unsigned arithmetic, so the most negative value keeps all 19 digits.
            uint64_t magnitude = value < 0 ? 0 - bits : bits;
            char reversed[24];
            size_t count = 0;
            do {
                // Digits come out least significant first: -205 fills reversed with 5, 0, 2, and
                // the copy back writes "-205".
                reversed[count++] = kDigits[magnitude % 10];
                magnitude /= 10;
            } while (magnitude != 0);
            if (value < 0) digits[length++] = '-';
            while (count != 0) digits[length++] = reversed[--count];
            break;
        }
        case 2:
            for (int shift = 63; shift >= 0; --shift) digits[length++] = kDigits[(bits >> shift) & 1u];
            break;
        case 8:
            digits[length++] = kDigits[bits >> 63];
            for (int shift = 60; shift >= 0; shift -= 3) digits[length++] = kDigits[(bits >> shift) & 7u];
            break;
        case 16:
            for (int shift = 60; shift >= 0; shift -= 4) digits[length++] = kDigits[(bits >> shift) & 15u];
            break;
        default:
            return 0;
    }
    // At most 64 digits are written, so the terminator fits in kInt64TextBufferSize.
    digits[length] = '\0';
    return length;
}

bool parseDecimalInt64(const char* text, size_t length, int64_t* value) {
    if (text == nullptr || length == 0) return false;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') i = 1;
    if (i == length) return false;
    // The magnitude in unsigned arithmetic, held at the largest one either sign can reach.
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX);
    uint64_t magnitude = 0;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        // This clamps when magnitude*10+digit would pass limit. For a positive text,
        // 922337203685477580 followed by 8 becomes INT64_MAX. Once the magnitude reaches limit it
        // stays there, while later characters are still checked.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // 2^63 has no signed negation, so a negative text at the limit maps straight to INT64_MIN.
    if (!negative) {
        *value = static_cast<int64_t>(magnitude);
    } else {
        *value = magnitude == limit ? INT64_MIN : -static_cast<int64_t>(magnitude);
    }
    return true;
}

}  // namespace int64math
