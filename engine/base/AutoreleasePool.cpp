/*
 * Collects autoreleased objects in a vector and releases each entry once per clear.
 */
#include "base/AutoreleasePool.h"

#include <algorithm>

#include "base/Ref.h"

namespace cocos2d {

AutoreleasePool* AutoreleasePool::getInstance() {
    static AutoreleasePool* const pool = new AutoreleasePool();
    return pool;
}

void AutoreleasePool::addObject(Ref* object) {
    if (object) _objects.push_back(object);
}

void AutoreleasePool::clear() {
    std::vector<Ref*> releasing;
    // Swapped out before releasing, so the loop never walks the vector that release calls may
    // append to.
    releasing.swap(_objects);
    for (Ref* object : releasing) object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

}  // namespace cocos2d
