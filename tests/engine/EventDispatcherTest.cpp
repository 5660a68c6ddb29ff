// The event dispatcher: priority order, custom listeners, stopping, and listeners added or removed
// while an event is being dispatched.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"

using namespace cocos2d;

namespace {

// Each test has its own dispatcher, separate from the director's. Clearing the pool in TearDown
// frees the listeners that create autoreleased.
struct EventDispatcherTest : ::testing::Test {
    void SetUp() override { dispatcher = new EventDispatcher(); }
    void TearDown() override {
        dispatcher->release();
        AutoreleasePool::getInstance()->clear();
    }
    // The listener is returned without an extra reference; the dispatcher's own reference keeps it
    // alive after the pool is cleared.
    EventListenerCustom* listen(const std::string& name, int priority, std::function<void(EventCustom*)> cb) {
        EventListenerCustom* l = EventListenerCustom::create(name, std::move(cb));
        dispatcher->addEventListenerWithFixedPriority(l, priority);
        return l;
    }
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> calls;
};

}  // namespace

// Lower priorities run first: -3, then 1, then 5. The two listeners at priority 1 run in the order
// they were added, and the listener for "other" is not called.
TEST_F(EventDispatcherTest, FixedPrioritiesAscendingThenArrivalOrder) {
    listen("e", 5, [&](EventCustom*) { calls.push_back("p5"); });
    listen("e", -3, [&](EventCustom*) { calls.push_back("p-3"); });
    listen("e", 1, [&](EventCustom*) { calls.push_back("p1a"); });
    dispatcher->addCustomEventListener("e", [&](EventCustom*) { calls.push_back("p1b"); });
    listen("other", 0, [&](EventCustom*) { calls.push_back("other"); });
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"p-3", "p1a", "p1b", "p5"}));
}

TEST_F(EventDispatcherTest, UserDataStopPropagationAndDisabledListeners) {
    int payload = 42;
    void* seen = nullptr;
    EventListenerCustom* off = listen("e", 0, [&](EventCustom*) { calls.push_back("off"); });
    off->setEnabled(false);
    // stopPropagation here keeps the priority-2 listener from running. The disabled priority-0
    // listener was skipped before this one, so calls stays empty.
    listen("e", 1, [&](EventCustom* ev) {
        seen = ev->getUserData();
        EXPECT_EQ(ev->getEventName(), "e");
        ev->stopPropagation();
    });
    listen("e", 2, [&](EventCustom*) { calls.push_back("after stop"); });
    dispatcher->dispatchCustomEvent("e", &payload);
    EXPECT_EQ(seen, &payload);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventDispatcherTest, RemovalDuringDispatch) {
    EventListenerCustom* later = nullptr;
    EventListenerCustom* self = nullptr;
    // self removes itself and the later listener that has not run yet. Only the priority-3
    // listener runs after it, in this dispatch and the next.
    self = listen("e", 1, [&](EventCustom*) {
        calls.push_back("self");
        dispatcher->removeEventListener(self);   // removes itself while running
        dispatcher->removeEventListener(later);  // and one that has not run yet
    });
    later = listen("e", 2, [&](EventCustom*) { calls.push_back("later"); });
    listen("e", 3, [&](EventCustom*) { calls.push_back("last"); });
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "last"}));
    EXPECT_FALSE(self->isRegistered());
    calls.clear();
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"last"}));

    // Removing every listener of the name from inside one of them.
    listen("f", 1, [&](EventCustom*) {
        calls.push_back("f1");
        // Removing every "f" listener from inside f1 keeps f2 from running in the same dispatch,
        // so f1 is the last call.
        dispatcher->removeCustomEventListeners("f");
    });
    listen("f", 2, [&](EventCustom*) { calls.push_back("f2"); });
    dispatcher->dispatchCustomEvent("f");
    EXPECT_EQ(calls.back(), "f1");
    EXPECT_FALSE(dispatcher->hasEventListener("f"));
}

TEST_F(EventDispatcherTest, ListenersAddedDuringDispatchHearTheNextEvent) {
    listen("e", 1, [&](EventCustom*) {
        calls.push_back("adder");
        // Only the first call adds a listener. That listener does not hear the event being
        // dispatched; on the next dispatch it runs after the adder.
        if (calls.size() == 1)
            dispatcher->addCustomEventListener("e", [&](EventCustom*) { calls.push_back("added"); });
    });
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"adder"}));
    dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "adder", "added"}));
}

TEST_F(EventDispatcherTest, NestedDispatchAndRetention) {
    listen("outer", 1, [&](EventCustom*) {
        calls.push_back("outer");
        // The nested dispatch runs its listeners at once, before the outer listener returns.
        dispatcher->dispatchCustomEvent("inner");
    });
    listen("inner", 1, [&](EventCustom*) { calls.push_back("inner"); });
    dispatcher->dispatchCustomEvent("outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));

    // The dispatcher holds its own reference: the listener survives the pool and goes on removal.
    EventListenerCustom* l = listen("x", 1, [](EventCustom*) {});
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(l->getReferenceCount(), 1u);
    // The count goes from 1 to 2, and removal brings it back to 1. Adding the listener twice
    // counts it once, so the count is 2, and the last removal and release free it.
    l->retain();
    dispatcher->removeEventListener(l);
    EXPECT_EQ(l->getReferenceCount(), 1u);
    dispatcher->addEventListenerWithFixedPriority(l, 1);
    dispatcher->addEventListenerWithFixedPriority(l, 1);  // registered already: refused
    EXPECT_EQ(l->getReferenceCount(), 2u);
    dispatcher->removeEventListener(l);
    l->release();

    // A null listener is ignored by both add and remove, and addCustomEventListener with a null
    // callback returns null.
    dispatcher->addEventListenerWithFixedPriority(nullptr, 1);
    dispatcher->removeEventListener(nullptr);
    EXPECT_EQ(dispatcher->addCustomEventListener("y", nullptr), nullptr);
}
