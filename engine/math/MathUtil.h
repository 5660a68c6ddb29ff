/*
 * Angle conversions between degrees and radians, a float clamp, and macros forwarding to the
 * conversion functions.
 */
#pragma once

namespace cocos2d {

constexpr float kPi = 3.14159265358979323846f;

constexpr float degreesToRadians(float degrees) {
    return degrees * (kPi / 180.0f);
}
constexpr float radiansToDegrees(float radians) {
    return radians * (180.0f / kPi);
}

/// `value` limited to [lo, hi]; NaN gives `lo`.
inline float clampf(float value, float lo, float hi) {
    // When lo exceeds hi, every result is lo or hi.
    return value >= lo ? (value <= hi ? value : hi) : lo;
}

}  // namespace cocos2d

#define CC_DEGREES_TO_RADIANS(degrees) (::cocos2d::degreesToRadians(degrees))
#define CC_RADIANS_TO_DEGREES(radians) (::cocos2d::radiansToDegrees(radians))
