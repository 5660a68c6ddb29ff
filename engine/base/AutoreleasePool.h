#pragma once

#include <cstddef>
#include <vector>

namespace cocos2d {

class Ref;

/// The pool of objects whose creator gave up its reference with `Ref::autorelease`.
/// The frame loop calls `clear` at the end of every frame, which releases each object once per time
/// it was added. Main thread only. The single pool lives until the process ends (objects still in it
/// then stay reachable rather than being released during exit).
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();

    void addObject(Ref* object);
    /// Releases every pooled object once and empties the pool. Objects autoreleased while the
    /// pool is being cleared (by a destructor, for instance) wait for the next clear.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return _objects.size(); }

private:
    AutoreleasePool() = default;
    std::vector<Ref*> _objects;
};

}  // namespace cocos2d
