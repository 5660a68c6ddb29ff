#pragma once

#include <cstddef>
#include <vector>

namespace cocos2d {

class Ref;

/// The pool of objects whose creator gave up its reference with `Ref::autorelease`.
/// The frame loop calls `clear` at the end of every frame, which releases each object once.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();

    void addObject(Ref* object);
    /// Releases every pooled object once and empties the pool. Objects autoreleased while the
    /// pool is being cleared wait for the next clear.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
};

}  // namespace cocos2d
