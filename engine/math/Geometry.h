#pragma once

#include "math/Vec2.h"

namespace cocos2d {

/// A width and a height in points. Plain value type; any thread.
class Size {
public:
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit Size(const Vec2& v) : width(v.x), height(v.y) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }
    bool equals(const Size& o) const { return width == o.width && height == o.height; }
    bool operator==(const Size& o) const { return equals(o); }
    bool operator!=(const Size& o) const { return !equals(o); }
    Size operator+(const Size& o) const { return Size(width + o.width, height + o.height); }
    Size operator-(const Size& o) const { return Size(width - o.width, height - o.height); }
    Size operator*(float s) const { return Size(width * s, height * s); }
    Size operator/(float s) const { return Size(width / s, height / s); }

    static const Size ZERO;
};

/// An axis-aligned rectangle: its bottom-left corner `origin` and its `size`.
/// Plain value type; any thread.
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    void setRect(float x, float y, float w, float h) {
        origin.set(x, y);
        size.setSize(w, h);
    }
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    float getMaxY() const { return origin.y + size.height; }

    /// True when the point lies inside the rectangle or on its border.
    bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    /// True when the two rectangles overlap or touch.
    bool intersectsRect(const Rect& r) const {
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    bool equals(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator==(const Rect& r) const { return equals(r); }
    bool operator!=(const Rect& r) const { return !equals(r); }

    static const Rect ZERO;
};

}  // namespace cocos2d
