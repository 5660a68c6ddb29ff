#pragma once

#include <cstdint>

#include "2d/Node.h"

namespace cocos2d {

/// An exact signed 64-bit integer for scripts, whose own numbers are doubles (exact only up to
/// 2^53). One value, changed only through `setValue`; the arithmetic that scripts do on it lives in
/// Int64Math.h and its script methods in LuaInteger64.h.
///
/// An engine node, reference counted: `create` hands a new object to the autorelease pool, so it lives
/// until the end of the current frame unless somebody retains it. Main thread only.
class Integer64 : public Node {
public:
    explicit Integer64(int64_t value = 0);
    ~Integer64() override;

    /// A new object with the value, autoreleased.
    static Integer64* create(int64_t value);

    int64_t getValue() const { return m_llValue; }
    void setValue(int64_t value) { m_llValue = value; }

private:
    int64_t m_llValue;  // the value, two's complement
};

}  // namespace cocos2d
