#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Macros.h"
#include "base/Ref.h"

namespace cocos2d {

/// A scheduled callback: receives the time in seconds since its previous call (or since it was
/// scheduled, for the first call).
typedef std::function<void(float)> ccSchedulerFunc;

/// Runs callbacks on the main thread as frames pass (`update` is called once per frame by the
/// Director).
///
/// Three kinds of entries, run in this order each frame:
/// 1. per-frame updates (`scheduleUpdate`): called every frame, lower priority first;
/// 2. timers (`schedule`), keyed by (target, key) or (target, selector), and script entries
///    (`scheduleScriptFunc`), in the order they were scheduled: a timer first fires once `delay`
///    seconds have passed, then whenever at least `interval` seconds have passed since its previous
///    call (0 = every frame; at most one call per frame), `repeat` + 1 times in all, or forever with
///    `CC_REPEAT_FOREVER`. The first frame after scheduling only starts the clock;
/// 3. the functions queued by `performFunctionInCocosThread`, oldest first.
///
/// Targets are plain addresses: the scheduler never retains them, so an owner unschedules its
/// entries (`unscheduleAllForTarget`) before it goes away (Node does this itself).
/// Pausing is per entry: `pauseTarget` pauses the entries a target has now, `resumeTarget` resumes
/// them; the `paused` argument of a schedule call sets the new entry's state.
///
/// Callbacks may schedule and unschedule anything, themselves included, while `update` runs: an
/// entry removed during the frame is not called again, an entry added during the frame first runs
/// in the next frame.
///
/// Thread safety: `performFunctionInCocosThread` may be called from any thread; everything else is
/// main-thread only.
class Scheduler : public Ref {
public:
    /// Priority given to system per-frame updates, which run before every other update.
    static const int PRIORITY_SYSTEM;

    Scheduler();
    ~Scheduler() override;

    /// Advances every entry by `dt` seconds (negative or NaN counts as 0). Main thread, once a frame.
    void update(float dt);

    // --- Timers with a callback and a key ----------------------------------------------------------

    /// Schedules `callback` under (target, key). An existing entry with the same target and key is
    /// replaced by the new settings (its clock restarts). A null target or an empty key is refused.
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    /// The same, repeating forever without delay.
    void schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // --- Timers with a member-function selector ----------------------------------------------------

    /// Schedules `(target->*selector)(dt)`; an existing entry for the same pair is replaced.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    bool isScheduled(SEL_SCHEDULE selector, const Ref* target) const;

    // --- Per-frame updates -------------------------------------------------------------------------

    /// Calls `target->update(dt)` every frame. One update per target: scheduling again replaces it.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    /// Calls `callback` every frame on behalf of `target` (one per target; a second call replaces it).
    void schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    // --- Script entries ----------------------------------------------------------------------------

    /// Schedules the script function kept under `handler` (a handler reference of the script engine)
    /// to run every `interval` seconds, forever, through the current script engine's
    /// `executeSchedule`. The entry owns the reference: when the entry ends it hands the reference back
    /// with `removeScriptHandler`. Returns the entry's id (never 0); 0 when `handler` is 0.
    unsigned int scheduleScriptFunc(int handler, float interval, bool paused);
    /// Ends a script entry; unknown ids are ignored.
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);

    // --- Targets -----------------------------------------------------------------------------------

    /// Removes every timer and the per-frame update of `target`.
    void unscheduleAllForTarget(void* target);
    /// Removes every entry of every kind, script entries included.
    void unscheduleAll();
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    /// True when the target has entries and all of them are paused.
    bool isTargetPaused(void* target) const;

    // --- Any thread --------------------------------------------------------------------------------

    /// Queues `function` to run on the main thread during the next `update`. Safe from any thread.
    void performFunctionInCocosThread(std::function<void()> function);
    /// Drops every queued function that has not run yet. Safe from any thread.
    void removeAllFunctionsToBePerformedInCocosThread();

private:
    struct Timer;
    struct PerFrame;

    Timer* findTimer(const void* target, const std::string& key, SEL_SCHEDULE selector) const;
    void addTimer(std::unique_ptr<Timer> timer);
    void removeTimer(Timer* timer);
    void endScriptEntry(Timer& timer);
    void compact();
    void finishFrameChanges();
    void runTimer(Timer& timer, float dt);

    std::vector<std::unique_ptr<Timer>> _timers;
    std::vector<std::unique_ptr<PerFrame>> _updates;
    bool _updating = false;
    bool _needsCompaction = false;
    bool _updatesNeedSort = false;
    unsigned int _nextScriptEntryId = 0;

    std::mutex _performMutex;
    std::vector<std::function<void()>> _functionsToPerform;
};

}  // namespace cocos2d
