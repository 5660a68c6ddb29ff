/*
 * Builds the value holder; create heap-allocates it and hands it to the autorelease pool.
 */
#include "Integer64.h"

namespace cocos2d {

Integer64::Integer64(int64_t value) : m_llValue(value) {}

Integer64::~Integer64() = default;

Integer64* Integer64::create(int64_t value) {
    auto* object = new Integer64(value);
    object->autorelease();
    return object;
}

}  // namespace cocos2d
