/*
 * Keeps one vector of registered listeners, sorted by fixed priority and then by registration
 * order, each holding one retain taken on registration and dropped on removal. A dispatch picks
 * the listeners whose id equals the event's name and retains them for the walk. It then calls each
 * one that is still registered and enabled, until one stops the propagation. Every removal path
 * clears `_isRegistered`, which is how a running dispatch learns to skip a listener.
 */
#include "base/EventDispatcher.h"

#include <algorithm>

#include "base/Log.h"

namespace cocos2d {

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    // The registered check keeps a listener from being retained and listed twice.
    if (listener == nullptr || listener->isRegistered() || !listener->checkAvailable()) {
        log("EventDispatcher: refused a listener that is null, registered already, or has no callback");
        return;
    }
    listener->retain();
    listener->_isRegistered = true;
    listener->_fixedPriority = fixedPriority;
    // `_order` is recorded, but the placement below keeps arrival order on its own. With
    // priorities [1, 1, 3], a new priority-1 listener lands at index 2, after both 1s and before
    // the 3.
    listener->_order = ++_nextOrder;
    // Sorted by priority, then by registration order (the new one goes after its equals).
    auto at = std::upper_bound(_listeners.begin(), _listeners.end(), fixedPriority,
                               [](int p, const EventListener* l) { return p < l->_fixedPriority; });
    _listeners.insert(at, listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
    // The listener comes back autoreleased; the retain taken during registration keeps it alive
    // after the pool drains.
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener == nullptr || !listener->checkAvailable()) return nullptr;
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::unregister(EventListener* listener) {
    // Dispatches walk their own retained copy of the list, so erasing here is safe at any time.
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end()) return;
    _listeners.erase(it);
    listener->_isRegistered = false;
    listener->release();
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener != nullptr) unregister(listener);
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    std::vector<EventListener*> doomed;
    // The matches are collected first because `unregister` erases from `_listeners`, which would
    // break a loop over that same vector.
    for (EventListener* l : _listeners)
        if (l->_type == EventListener::Type::CUSTOM && l->_listenerID == customEventName) doomed.push_back(l);
    for (EventListener* l : doomed) unregister(l);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> doomed;
    // The swap empties `_listeners` before any release runs.
    doomed.swap(_listeners);
    for (EventListener* l : doomed) {
        l->_isRegistered = false;
        l->release();
    }
}

bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const {
    for (const EventListener* l : _listeners)
        if (l->_listenerID == listenerID) return true;
    return false;
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (event == nullptr) return;
    std::string id;
    if (event->getType() == Event::Type::CUSTOM) id = static_cast<EventCustom*>(event)->getEventName();

    // Listeners registered now, each retained so that removal during the walk cannot destroy one
    // that is still to be checked.
    std::vector<EventListener*> receivers;
    for (EventListener* l : _listeners)
        if (l->_listenerID == id) receivers.push_back(l);
    for (EventListener* l : receivers) l->retain();

    for (EventListener* l : receivers) {
        if (event->isStopped()) break;
        // A listener removed earlier in this walk still sits in `receivers` but has
        // `_isRegistered` false, so it is skipped.
        if (!l->_isRegistered || !l->_isEnabled || !l->_onEvent) continue;
        // The callback runs on a copy, so a change to the stored function during the call does not
        // end the running one.
        std::function<void(Event*)> callback = l->_onEvent;
        callback(event);
    }
    // This balances the retain above and may destroy listeners that were removed during the walk.
    for (EventListener* l : receivers) l->release();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    // The event lives on the stack for this call only; the user data is passed through, not owned.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

}  // namespace cocos2d
