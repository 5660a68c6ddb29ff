#pragma once

#include <cmath>

namespace cocos2d {

/// A 2D point or vector of floats: positions, anchor points, offsets.
/// Plain value type; any thread.
class Vec2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }
    void setZero() { x = y = 0.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f; }

    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distance(const Vec2& other) const { return (*this - other).length(); }
    float dot(const Vec2& other) const { return x * other.x + y * other.y; }
    /// The vector scaled to length 1; the zero vector stays zero.
    Vec2 getNormalized() const {
        const float len = length();
        return len > 0.0f ? Vec2(x / len, y / len) : Vec2();
    }
    void normalize() { *this = getNormalized(); }

    Vec2 operator+(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
    Vec2 operator-(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }
    /// True when both coordinates differ by at most `tolerance`.
    bool fuzzyEquals(const Vec2& o, float tolerance) const {
        return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance;
    }

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_RIGHT;
};

inline Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}

/// Old name of the same type, still used by scene code.
using Point = Vec2;

}  // namespace cocos2d
