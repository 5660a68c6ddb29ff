#include "base/Ref.h"

#include <atomic>
#include <cassert>

#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"

namespace cocos2d {

namespace {
// Ids only grow, so a destroyed object's id is never given to a new one; objects may be made on
// worker threads, hence the atomic.
std::atomic<unsigned int> nextObjectId{0};
}  // namespace

Ref::Ref() : _ID(++nextObjectId), _luaID(0), _referenceCount(1) {}

Ref::~Ref() {
    if (_luaID != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptObjectByObject(this);
    }
}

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

ScriptEngineManager* ScriptEngineManager::getInstance() {
    // Never destroyed: objects released during process exit may still ask for the engine.
    static ScriptEngineManager* const instance = new ScriptEngineManager();
    return instance;
}

}  // namespace cocos2d
