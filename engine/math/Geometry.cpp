/*
 * Defines the shared constants of the vector, size, rectangle and colour types, and the colour
 * conversions: bytes become unit floats by dividing by 255, and unit floats become bytes through
 * unitToByte.
 */
#include "math/Geometry.h"

#include <algorithm>
#include <cmath>

#include "math/Color.h"

namespace cocos2d {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ONE(1.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1.0f, 1.0f);

const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

namespace {
// Maps a unit float to a byte: at most 0 gives 0, at least 1 gives 255, and values between are
// rounded by lround with halves away from zero, so 0.5 gives 127.5 and then 128.
uint8_t unitToByte(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}
}  // namespace

// The alpha is dropped.
Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}
Color4B::Color4B(const Color4F& c)
    : r(unitToByte(c.r)), g(unitToByte(c.g)), b(unitToByte(c.b)), a(unitToByte(c.a)) {}
Color4F::Color4F(const Color4B& c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
// Only the colour bytes are scaled; the alpha is stored as given, with no clamping.
Color4F::Color4F(const Color3B& c, float aa) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(aa) {}

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GRAY(166, 166, 166);

const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);

const Color4F Color4F::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F Color4F::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::RED(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::BLUE(0.0f, 0.0f, 1.0f, 1.0f);

}  // namespace cocos2d
