/*
 * Builds listeners. `init` fills the fields the dispatcher reads, and a custom listener wraps its
 * typed callback in a base callback that casts each event to `EventCustom`.
 */
#include "base/EventListener.h"

#include <new>

namespace cocos2d {

bool EventListener::init(Type type, const ListenerID& listenerID,
                         const std::function<void(Event*)>& callback) {
    _type = type;
    _listenerID = listenerID;
    _onEvent = callback;
    _isEnabled = true;
    _isRegistered = false;
    return true;
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (listener == nullptr) return nullptr;
    if (!listener->init(eventName, callback)) {
        // A plain delete is needed here because the object is not yet autoreleased.
        delete listener;
        return nullptr;
    }
    // The caller receives an object owned by the autorelease pool; registering it with the
    // dispatcher adds the retain that keeps it alive.
    listener->autorelease();
    return listener;
}

bool EventListenerCustom::init(const ListenerID& listenerId,
                               const std::function<void(EventCustom*)>& callback) {
    _onCustomEvent = callback;
    // The base callback reaches this listener's own callback; `this` outlives it (the dispatcher
    // retains the listener while it may be called).
    return EventListener::init(Type::CUSTOM, listenerId, [this](Event* event) {
        if (_onCustomEvent) _onCustomEvent(static_cast<EventCustom*>(event));
    });
}

}  // namespace cocos2d
