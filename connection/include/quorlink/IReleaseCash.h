// The release-list contract: objects that can be asked whether they may now be deleted (IObj), and
// the list that holds them until they may (IReleaseCash).
#pragma once

struct IObj {
    // True: the object has freed what it holds and may be deleted now. False: it must stay parked.
    virtual bool Release() = 0;
    // Parked objects are destroyed through this virtual destructor, which directly follows Release.
    virtual ~IObj() = default;
};

struct IReleaseCash {
    // Parks an object (null is ignored); callable from any thread. The list deletes it later, on
    // the dispatching thread, once its Release answers true.
    virtual void AddCash(IObj* obj) = 0;

protected:
    ~IReleaseCash() = default;
};
