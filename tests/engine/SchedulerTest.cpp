// The scheduler: timers (interval, repeat, delay, pause), per-frame updates, script entries,
// (un)scheduling from callbacks, and functions queued from worker threads.
#include <atomic>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"

using namespace cocos2d;
using enginetest::waitUntil;

namespace {

// Records each script call's handler and time, and each handler the scheduler gives back to the
// engine.
struct FakeScripts : ScriptEngineProtocol {
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int handler) override { removed.push_back(handler); }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeSchedule(int handler, float dt) override {
        calls.push_back({handler, dt});
        return 0;
    }
    std::vector<std::pair<int, float>> calls;
    std::vector<int> removed;
};

// A scheduler of its own per test; the Director's is not involved.
struct SchedulerTest : ::testing::Test {
    // A Scheduler is a Ref created with a count of one, so the release in TearDown destroys it.
    void SetUp() override { scheduler = new Scheduler(); }
    void TearDown() override { scheduler->release(); }
    // Runs `frames` frames of `dt` and records, per frame, how many calls happened.
    std::vector<int> run(int frames, float dt, const int& counter) {
        std::vector<int> perFrame;
        for (int i = 0; i < frames; ++i) {
            // counter is read through a const reference, so each frame's difference shows the
            // increments the callbacks made during that update.
            const int before = counter;
            scheduler->update(dt);
            perFrame.push_back(counter - before);
        }
        return perFrame;
    }
    Scheduler* scheduler = nullptr;
    int target = 0;  // any address serves as a target
};

}  // namespace

TEST_F(SchedulerTest, TimerPatternsTable) {
    // dt = 0.25 s is exact in binary, so the sums below are exact.
    struct Case {
        const char* name;
        float interval;
        unsigned int repeat;
        float delay;
        std::vector<int> calls;  // per frame
    };
    // The rows agree with one rule: the update that first sees an entry adds no time, and a call
    // fires when the time gathered reaches the delay or interval. With interval 0.5 the time is 0,
    // 0.25, 0.5 on frames 1 to 3, so calls land on frames 3 and 5; with delay 0.25 and interval
    // 0.5 they land on frames 2 and 4. A repeat of n gives n + 1 calls.
    const Case cases[] = {
        {"every frame forever", 0.0f, CC_REPEAT_FOREVER, 0.0f, {1, 1, 1, 1, 1, 1}},
        {"every half second", 0.5f, CC_REPEAT_FOREVER, 0.0f, {0, 0, 1, 0, 1, 0}},
        {"repeat 2 means three calls", 0.0f, 2, 0.0f, {1, 1, 1, 0, 0, 0}},
        {"once after a delay", 0.0f, 0, 0.5f, {0, 0, 1, 0, 0, 0}},
        {"delay then interval", 0.5f, 1, 0.25f, {0, 1, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int count = 0;
        // The full overload takes interval, repeat, delay, paused and key in that order.
        scheduler->schedule([&count](float) { ++count; }, &target, c.interval, c.repeat, c.delay, false, "k");
        EXPECT_EQ(run(6, 0.25f, count), c.calls);
        // Every case uses key "k", so the entry is removed before the next case schedules it
        // again.
        scheduler->unschedule("k", &target);
    }
}

TEST_F(SchedulerTest, CallbackReceivesTimeSinceItsPreviousCall) {
    std::vector<float> got;
    // With interval 0.5 and frames of 0.25, calls land on frames 3 and 5, each given the 0.5
    // gathered since the entry started or since its previous call.
    scheduler->schedule([&got](float dt) { got.push_back(dt); }, &target, 0.5f, false, "k");
    for (int i = 0; i < 5; ++i) scheduler->update(0.25f);
    EXPECT_EQ(got, (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(SchedulerTest, PauseResumeAndUnscheduleByTarget) {
    int count = 0;
    int other = 0;
    scheduler->schedule([&count](float) { ++count; }, &target, 0.0f, false, "a");
    scheduler->schedule([&count](float) { ++count; }, &target, 0.0f, false, "b");
    scheduler->schedule([&count](float) { ++count; }, &other, 0.0f, false, "a");
    // All three entries run once: two for target and one for other.
    scheduler->update(0.1f);
    EXPECT_EQ(count, 3);
    scheduler->pauseTarget(&target);
    EXPECT_TRUE(scheduler->isTargetPaused(&target));
    // Pausing target stops only its two entries; other's still adds one, 3 to 4.
    scheduler->update(0.1f);
    EXPECT_EQ(count, 4);
    scheduler->resumeTarget(&target);
    scheduler->update(0.1f);
    // After resuming, all three run again: 4 + 3 = 7.
    EXPECT_EQ(count, 7);
    // Removes both of target's keys, while other's entry under the same key "a" stays.
    scheduler->unscheduleAllForTarget(&target);
    EXPECT_FALSE(scheduler->isScheduled("a", &target));
    EXPECT_TRUE(scheduler->isScheduled("a", &other));
    scheduler->update(0.1f);
    EXPECT_EQ(count, 8);

    // An entry scheduled paused waits for resumeTarget.
    int late = 0;
    scheduler->schedule([&late](float) { ++late; }, &target, 0.0f, true, "p");
    scheduler->update(0.1f);
    EXPECT_EQ(late, 0);
    scheduler->resumeTarget(&target);
    scheduler->update(0.1f);
    EXPECT_EQ(late, 1);
}

TEST_F(SchedulerTest, RescheduleReplacesSettingsAndRefusesBadEntries) {
    int first = 0, second = 0;
    scheduler->schedule([&first](float) { ++first; }, &target, 0.0f, false, "k");
    // A second schedule with the same key and target replaces the first: its callback and its
    // repeat of 0 apply, so it runs once in three frames and then is gone.
    scheduler->schedule([&second](float) { ++second; }, &target, 0.0f, 0, 0.0f, false, "k");
    for (int i = 0; i < 3; ++i) scheduler->update(0.1f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(scheduler->isScheduled("k", &target));

    // A null target and an empty key are both refused: neither entry runs.
    scheduler->schedule([&first](float) { ++first; }, nullptr, 0.0f, false, "k");
    scheduler->schedule([&first](float) { ++first; }, &target, 0.0f, false, "");
    scheduler->update(0.1f);
    EXPECT_EQ(first, 0);
}

TEST_F(SchedulerTest, CallbacksMayScheduleAndUnscheduleDuringUpdate) {
    std::vector<std::string> log;
    // "a" removes "b" (later in the list) and itself, and adds "c", which first runs next frame.
    scheduler->schedule(
        [&](float) {
            log.push_back("a");
            // "b" comes later in this frame, so removing it here keeps it from running at all.
            scheduler->unschedule("b", &target);
            scheduler->unschedule("a", &target);
            // Added during the update, "c" first runs on the next frame.
            scheduler->schedule([&](float) { log.push_back("c"); }, &target, 0.0f, false, "c");
        },
        &target, 0.0f, false, "a");
    scheduler->schedule([&](float) { log.push_back("b"); }, &target, 0.0f, false, "b");
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));

    // A one-shot entry that reschedules itself keeps running; unscheduleAll from a callback stops all.
    int again = 0;
    // While again is below 3 the call schedules its own key again from inside its one-shot run;
    // the calls bring again to 1, 2 and 3, the third schedules nothing, and the last two frames
    // add nothing.
    std::function<void(float)> self = [&](float) {
        if (++again < 3) scheduler->schedule(self, &target, 0.0f, 0, 0.0f, false, "self");
    };
    scheduler->schedule(self, &target, 0.0f, 0, 0.0f, false, "self");
    for (int i = 0; i < 5; ++i) scheduler->update(0.1f);
    EXPECT_EQ(again, 3);

    // unscheduleAll from inside a callback also removes "c", scheduled earlier.
    scheduler->schedule([&](float) { scheduler->unscheduleAll(); }, &target, 0.0f, false, "all");
    scheduler->update(0.1f);
    EXPECT_FALSE(scheduler->isScheduled("c", &target));
}

TEST_F(SchedulerTest, PerFrameUpdatesRunByPriorityBeforeTimers) {
    std::vector<int> order;
    int a = 0, b = 0, c = 0;
    scheduler->schedule([&](float) { order.push_back(99); }, &a, 0.0f, false, "timer");
    // Per-frame entries run in ascending priority, -1 then 0 then 5, all before the timer that
    // adds 99.
    scheduler->schedulePerFrame([&](float) { order.push_back(5); }, &a, 5, false);
    scheduler->schedulePerFrame([&](float) { order.push_back(-1); }, &b, -1, false);
    scheduler->schedulePerFrame(
        [&](float) {
            order.push_back(0);
            // Added mid-frame with the lowest priority: it must not run (or shift others) this frame.
            scheduler->schedulePerFrame([&](float) { order.push_back(-9); }, &order, -9, false);
        },
        &c, 0, false);
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 5, 99}));
    order.clear();
    // With c removed, the entry added during the first frame runs first in the second, having the
    // lowest priority.
    scheduler->unscheduleUpdate(&c);
    scheduler->update(0.1f);
    EXPECT_EQ(order, (std::vector<int>{-9, -1, 5, 99}));

    struct Updatable {
        int calls = 0;
        void update(float) { ++calls; }
    } updatable;
    // scheduleUpdate takes a target with an update(float) member and calls it once per frame at
    // the given priority.
    scheduler->scheduleUpdate(&updatable, 0, false);
    scheduler->update(0.1f);
    EXPECT_EQ(updatable.calls, 1);
}

TEST_F(SchedulerTest, SelectorEntries) {
    struct Target : Ref {
        void tick(float) { ++ticks; }
        int ticks = 0;
    };
    auto* t = new Target();
    // A selector entry is keyed by member and target; unscheduling it after two updates leaves
    // ticks at 2.
    scheduler->schedule(CC_SCHEDULE_SELECTOR(Target::tick), t, 0.0f, CC_REPEAT_FOREVER, 0.0f, false);
    EXPECT_TRUE(scheduler->isScheduled(CC_SCHEDULE_SELECTOR(Target::tick), t));
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    scheduler->unschedule(CC_SCHEDULE_SELECTOR(Target::tick), t);
    scheduler->update(0.1f);
    EXPECT_EQ(t->ticks, 2);
    t->release();
}

TEST_F(SchedulerTest, ScriptEntriesCallTheEngineAndGiveBackTheirHandler) {
    FakeScripts scripts;
    ScriptEngineManager::getInstance()->setScriptEngine(&scripts);
    // Handler 0 is refused and gives the id 0.
    EXPECT_EQ(scheduler->scheduleScriptFunc(0, 0.0f, false), 0u);
    const unsigned int every = scheduler->scheduleScriptFunc(11, 0.0f, false);
    const unsigned int half = scheduler->scheduleScriptFunc(12, 0.5f, false);
    const unsigned int paused = scheduler->scheduleScriptFunc(13, 0.0f, true);
    EXPECT_NE(every, 0u);
    EXPECT_NE(every, half);
    // Three frames of 0.25: handler 11 runs every frame, first with 0 and then with 0.25; handler
    // 12 runs once, on frame 3, with the 0.5 gathered; paused handler 13 never runs.
    for (int i = 0; i < 3; ++i) scheduler->update(0.25f);
    EXPECT_EQ(scripts.calls,
              (std::vector<std::pair<int, float>>{{11, 0.0f}, {11, 0.25f}, {11, 0.25f}, {12, 0.5f}}));
    scheduler->unscheduleScriptEntry(every);
    scheduler->unscheduleScriptEntry(every);  // a second time: ignored
    // The engine gets handler 11 back exactly once.
    EXPECT_EQ(scripts.removed, std::vector<int>{11});
    scheduler->unscheduleAll();
    // unscheduleAll gives back the remaining handlers, the paused 13 included.
    EXPECT_EQ(scripts.removed, (std::vector<int>{11, 12, 13}));
    (void)paused;
    // The manager keeps a pointer to this local engine, so it is removed before the test returns.
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST_F(SchedulerTest, FunctionsFromWorkerThreadsRunOnTheUpdatingThreadInOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    // Each worker's functions append only to that worker's vector, and only while update runs them
    // on this thread.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> wrongThread{0};
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                scheduler->performFunctionInCocosThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) ++wrongThread;
                    seen[t].push_back(i);
                });
            }
        });
    }
    auto total = [&] {
        size_t n = 0;
        for (auto& s : seen) n += s.size();
        return n;
    };
    const bool done =
        waitUntil([&] { return total() == kThreads * kPerThread; }, 10.0, [&] { scheduler->update(0.016f); });
    // Workers are joined before the ASSERT, since a failing ASSERT returns and destroying a
    // joinable std::thread calls std::terminate.
    for (auto& w : workers) w.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(wrongThread.load(), 0);
    for (const auto& s : seen) {
        // No worker queues more than 200 functions, so a total of 800 means each vector holds
        // exactly 200 and s[i] is in range; only each thread's own order is checked, not the
        // interleaving between threads.
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(s[i], i);  // each thread's order is kept
    }

    // A function queued by a queued function runs in the next update, not in the same one.
    int stage = 0;
    scheduler->performFunctionInCocosThread([&] {
        stage = 1;
        scheduler->performFunctionInCocosThread([&] { stage = 2; });
    });
    // The first update runs only the outer function; the inner one it queues waits for the second
    // update.
    scheduler->update(0.0f);
    EXPECT_EQ(stage, 1);
    scheduler->update(0.0f);
    EXPECT_EQ(stage, 2);

    scheduler->performFunctionInCocosThread([&] { stage = 3; });
    // Functions still queued when the queue is cleared never run, so stage stays 2.
    scheduler->removeAllFunctionsToBePerformedInCocosThread();
    scheduler->update(0.0f);
    EXPECT_EQ(stage, 2);
}
