#pragma once

namespace cocos2d {

/// Base of every engine object that is shared by reference count.
///
/// A new object starts with one reference, owned by whoever created it. `autorelease` hands that
/// reference to the autorelease pool, which gives it up when the current frame ends; anyone who keeps
/// the object longer calls `retain`. The object deletes itself when the count reaches zero. When the
/// script binding layer has handed the object to scripts (`_luaID` != 0), the destructor tells the
/// current script engine, which clears the object's user datum so that later script calls see a
/// destroyed object instead of a dangling pointer.
///
/// Objects are used from the main thread only (a worker may hand one back to the main thread through
/// `Scheduler::performFunctionInCocosThread`).
class Ref {
public:
    void retain();
    void release();
    /// Puts the object into the autorelease pool; returns the object for chaining.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

    /// Unique id of this object (never 0, never reused in a process), the key of the script binding
    /// layer's object maps.
    unsigned int _ID;
    /// Reference id of this object's user datum in the script binding layer; 0 while none.
    int _luaID;

protected:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

private:
    unsigned int _referenceCount;
};

/// Objects that can make a copy of themselves (actions). The copy is a new autoreleased object.
class Clonable {
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

/// A member function of a `Ref` subclass that the scheduler calls with the frame time.
typedef void (Ref::*SEL_SCHEDULE)(float);

}  // namespace cocos2d

/// Turns `&Class::method` (a `void (float)` member of a Ref subclass) into a `SEL_SCHEDULE`.
#define CC_SCHEDULE_SELECTOR(_SELECTOR) static_cast<::cocos2d::SEL_SCHEDULE>(&_SELECTOR)
