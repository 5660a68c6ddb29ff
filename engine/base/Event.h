#pragma once

#include <string>

#include "base/Ref.h"

namespace cocos2d {

/// Something that happened, handed by the EventDispatcher to the listeners of its kind.
/// Events are usually made on the stack by whoever dispatches them. Main thread only.
class Event : public Ref {
public:
    enum class Type { CUSTOM };

    explicit Event(Type type) : _type(type) {}

    Type getType() const { return _type; }
    /// Listeners after the current one do not receive this event.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

private:
    Type _type;
    bool _isStopped = false;
};

/// An event identified by a name, carrying an optional user datum that the dispatcher does not own.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace cocos2d
