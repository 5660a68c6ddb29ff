#pragma once

namespace cocos2d {

/// Base of every engine object that is shared by reference count.
///
/// A new object starts with one reference, owned by whoever created it. `autorelease` hands that
/// reference to the current frame's pool, which gives it up when the frame ends; anyone who keeps
/// the object longer calls `retain`. The object deletes itself when the count reaches zero.
/// Objects are used from the main thread only.
class Ref {
public:
    void retain();
    void release();
    /// Puts the object into the autorelease pool; returns the object for chaining.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

    /// Unique id of this object, used by the script binding layer's object maps.
    unsigned int _ID;
    /// Reference id of this object's user datum in the script binding layer; 0 while none.
    int _luaID;

protected:
    Ref();

private:
    unsigned int _referenceCount;
};

}  // namespace cocos2d
