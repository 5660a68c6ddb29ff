#include "math/NumberConversion.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace cocos2d {

uint64_t int64ToBits(int64_t value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

int64_t bitsToInt64(uint64_t bits) {
    int64_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t numberToBits(double number) {
    // The common case: inside the signed range a plain conversion truncates toward zero.
    if (number > -9223372036854775808.0 && number < 9223372036854775808.0) {
        return int64ToBits(static_cast<int64_t>(number));
    }
    if (!std::isfinite(number)) return 0;  // NaN fails both comparisons above and lands here
    const double two64 = 18446744073709551616.0;
    // fmod is exact, so this is the true remainder of the truncated value; it lies in (-2^64, 2^64)
    // and every such double converts to a 64-bit unsigned magnitude without loss.
    const double reduced = std::fmod(std::trunc(number), two64);
    if (reduced >= 0) return static_cast<uint64_t>(reduced);
    return 0 - static_cast<uint64_t>(-reduced);
}

int64_t numberToInt64(double number) {
    return bitsToInt64(numberToBits(number));
}

int64_t numberToClampedInteger(double number, int64_t low, int64_t high) {
    const double value = std::isnan(number) ? 0.0 : std::trunc(number);
    if (value <= static_cast<double>(low)) return low;
    if (value >= static_cast<double>(high)) return high;
    return static_cast<int64_t>(value);
}

float numberToFloat(double number) {
    if (std::isnan(number)) return std::numeric_limits<float>::quiet_NaN();
    const double magnitude = std::fabs(number);
    if (magnitude > static_cast<double>(FLT_MAX)) {
        // Halfway between FLT_MAX and the next power of two rounds up (FLT_MAX has an odd
        // significand), everything below it rounds down to FLT_MAX.
        const double halfway = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
        const float rounded = magnitude >= halfway ? std::numeric_limits<float>::infinity() : FLT_MAX;
        return number < 0 ? -rounded : rounded;
    }
    return static_cast<float>(number);
}

}  // namespace cocos2d
