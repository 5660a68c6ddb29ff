#include "base/Ref.h"

#include <cassert>

#include "base/AutoreleasePool.h"

namespace cocos2d {

namespace {
unsigned int nextObjectId = 0;
}

Ref::Ref() : _ID(++nextObjectId), _luaID(0), _referenceCount(1) {}

Ref::~Ref() = default;

void Ref::retain() {
    assert(_referenceCount > 0 && "retain on a destroyed object");
    ++_referenceCount;
}

void Ref::release() {
    assert(_referenceCount > 0 && "release on a destroyed object");
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

}  // namespace cocos2d
