#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Event.h"
#include "base/EventListener.h"
#include "base/Ref.h"

namespace cocos2d {

/// Hands events to the listeners registered for them.
///
/// Listeners of one listener id are called in ascending fixed priority (negative first); equal
/// priorities in registration order. The dispatcher retains each registered listener and releases it
/// when it is removed.
///
/// Listeners may add and remove listeners (themselves included) and dispatch further events while an
/// event is being dispatched: a listener removed during a dispatch is not called afterwards, and one
/// added during a dispatch first hears the next event. Main thread only.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    /// Registers `listener` with a fixed priority. A null listener, one without a callback or one that
    /// is already registered is refused (logged).
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    /// Creates and registers (priority 1) a listener for the custom event `eventName`; returns it.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    /// Unregisters the listener; unknown or null listeners are ignored.
    void removeEventListener(EventListener* listener);
    /// Unregisters every listener of the custom event `customEventName`.
    void removeCustomEventListeners(const std::string& customEventName);
    void removeAllEventListeners();

    /// Calls every enabled listener of the event's kind until one stops the propagation.
    void dispatchEvent(Event* event);
    /// Dispatches an `EventCustom` named `eventName` carrying `optionalUserData`.
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    /// True when a listener for the id is registered.
    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

private:
    void unregister(EventListener* listener);

    std::vector<EventListener*> _listeners;  // sorted by (priority, order)
    unsigned long long _nextOrder = 0;
};

}  // namespace cocos2d
