#pragma once

#include <functional>
#include <string>

#include "base/Event.h"
#include "base/Ref.h"

namespace cocos2d {

/// Receives the events of one kind (its listener id) from the EventDispatcher.
/// The dispatcher retains a listener while it is registered. Main thread only.
class EventListener : public Ref {
public:
    enum class Type { UNKNOWN, CUSTOM };
    typedef std::string ListenerID;

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }

    /// A disabled listener stays registered but receives nothing.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    /// True while the listener is registered with a dispatcher.
    bool isRegistered() const { return _isRegistered; }
    int getFixedPriority() const { return _fixedPriority; }

    /// True when the listener can be registered (it has a callback).
    virtual bool checkAvailable() { return static_cast<bool>(_onEvent); }

protected:
    EventListener() = default;
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

private:
    friend class EventDispatcher;

    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    std::function<void(Event*)> _onEvent;
    bool _isEnabled = true;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    unsigned long long _order = 0;  // registration order, to keep equal priorities in arrival order
};

/// Listens for the custom events of one name.
class EventListenerCustom : public EventListener {
public:
    /// A new autoreleased listener for `eventName` calling `callback` with the event.
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    bool checkAvailable() override {
        return EventListener::checkAvailable() && static_cast<bool>(_onCustomEvent);
    }

protected:
    EventListenerCustom() = default;
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

private:
    std::function<void(EventCustom*)> _onCustomEvent;
};

}  // namespace cocos2d
