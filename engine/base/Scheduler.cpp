/*
 * Runs per-frame updates and interval timers from update(dt). Each frame calls the live per-frame
 * entries in priority order, then steps the timers, then runs the functions that other threads
 * queued through performFunctionInCocosThread. While a frame or a bulk removal runs, removal only
 * marks entries; compact erases them once _updating is false, so the indices held by the loops
 * stay valid. Timers are keyed by target plus key or selector, while script entries are keyed by
 * the id that scheduleScriptFunc returns. Only the queue of cross-thread functions is guarded by a
 * mutex.
 */
#include "base/Scheduler.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/Log.h"
#include "base/ScriptSupport.h"

namespace cocos2d {

// INT_MIN, so system updates sort ahead of every other priority.
const int Scheduler::PRIORITY_SYSTEM = INT_MIN;

/// One timer or script entry.
struct Scheduler::Timer {
    // Used here only to match entries; the selector lambda captures its own copy of the target.
    const void* target = nullptr;
    // Empty for selector and script entries; function entries need a non-empty key.
    std::string key;
    SEL_SCHEDULE selector = nullptr;
    ccSchedulerFunc callback;
    // The script-side handler, passed to the script engine to run and released through it when the
    // entry ends.
    int scriptHandler = 0;           // script entries only
    // Non-zero marks a script entry. Such entries are matched only by this id and are ignored by
    // target lookups, pause and resume.
    unsigned int scriptEntryId = 0;  // script entries only

    float interval = 0.0f;
    float delay = 0.0f;
    // Runs after the first one: the timer runs repeat + 1 times unless forever.
    unsigned int repeat = 0;
    bool forever = true;
    bool useDelay = false;
    // The first step after configure only resets elapsed, so that step's dt is not counted.
    bool firstTick = true;
    float elapsed = 0.0f;
    unsigned int timesExecuted = 0;
    // runTimer compares it before and after a callback to notice rescheduling.
    unsigned int generation = 0;  // grows when the entry is rescheduled with new settings
    bool paused = false;
    // Marked entries are skipped by the frame loops and lookups, and erased by compact.
    bool removed = false;

    void configure(float newInterval, unsigned int newRepeat, float newDelay) {
        // Non-positive, infinite and NaN intervals become 0, which makes the timer fire on every
        // step.
        interval = std::isfinite(newInterval) && newInterval > 0.0f ? newInterval : 0.0f;
        delay = std::isfinite(newDelay) && newDelay > 0.0f ? newDelay : 0.0f;
        repeat = newRepeat;
        forever = newRepeat == CC_REPEAT_FOREVER;
        // With a delay, the first run waits for delay instead of interval; for example, delay 2
        // and interval 0.5 fire first after about 2 s, then every 0.5 s.
        useDelay = delay > 0.0f;
        firstTick = true;
        elapsed = 0.0f;
        timesExecuted = 0;
        ++generation;
    }
};

/// One per-frame update.
struct Scheduler::PerFrame {
    const void* target = nullptr;
    ccSchedulerFunc callback;
    int priority = 0;
    bool paused = false;
    bool removed = false;
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    // Marks every entry and, with no frame running, erases it; script handlers are released
    // through the script engine.
    unscheduleAll();
}

// --- Lookup and bookkeeping ---------------------------------------------------------------------------

Scheduler::Timer* Scheduler::findTimer(const void* target, const std::string& key,
                                       SEL_SCHEDULE selector) const {
    // Linear scan; removed entries and script entries never match.
    for (const auto& t : _timers) {
        if (t->removed || t->scriptEntryId != 0 || t->target != target) continue;
        // With a selector, only the selector counts and the key is ignored. Without one, only
        // key-based entries with an equal key match.
        if (selector ? t->selector == selector : (t->selector == nullptr && t->key == key)) return t.get();
    }
    return nullptr;
}

void Scheduler::addTimer(std::unique_ptr<Timer> timer) {
    // Appended at the end, so an entry added during a frame lies past that frame's count and first
    // runs next frame.
    _timers.push_back(std::move(timer));
}

void Scheduler::removeTimer(Timer* timer) {
    // A second removal, or the null from a failed lookup, does nothing.
    if (timer == nullptr || timer->removed) return;
    timer->removed = true;
    _needsCompaction = true;
    if (timer->scriptEntryId != 0) endScriptEntry(*timer);
    // During a frame or a bulk removal, erasing waits for the outer caller's compact.
    if (!_updating) compact();
}

void Scheduler::endScriptEntry(Timer& timer) {
    const int handler = timer.scriptHandler;
    // Cleared before the engine call, so ending the entry twice releases the handler only once.
    timer.scriptHandler = 0;
    if (handler == 0) return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

void Scheduler::compact() {
    if (!_needsCompaction) return;
    _needsCompaction = false;
    // Moving the entries out first keeps callbacks (and what they captured) alive until the containers
    // are consistent again, in case a destructor of a capture reaches back into the scheduler.
    std::vector<std::unique_ptr<Timer>> deadTimers;
    std::vector<std::unique_ptr<PerFrame>> deadUpdates;
    // Moved-out slots become null, and the erase-remove drops them while keeping the rest in
    // order.
    for (auto& t : _timers)
        if (t->removed) deadTimers.push_back(std::move(t));
    _timers.erase(std::remove(_timers.begin(), _timers.end(), nullptr), _timers.end());
    for (auto& u : _updates)
        if (u->removed) deadUpdates.push_back(std::move(u));
    _updates.erase(std::remove(_updates.begin(), _updates.end(), nullptr), _updates.end());
}

void Scheduler::finishFrameChanges() {
    compact();
    // Only entries added during a frame break the order; stable_sort keeps equal priorities in
    // insertion order.
    if (_updatesNeedSort) {
        _updatesNeedSort = false;
        std::stable_sort(_updates.begin(), _updates.end(),
                         [](const std::unique_ptr<PerFrame>& a, const std::unique_ptr<PerFrame>& b) {
                             return a->priority < b->priority;
                         });
    }
}

// --- Timers ------------------------------------------------------------------------------------------

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
    // A refusal only logs and leaves any existing entry unchanged.
    if (target == nullptr || key.empty() || !callback) {
        log("Scheduler::schedule: refused an entry without target, key or callback");
        return;
    }
    // The same target and key reuse the entry, replacing its callback, pause state and timing.
    Timer* timer = findTimer(target, key, nullptr);
    if (timer == nullptr) {
        auto fresh = std::make_unique<Timer>();
        fresh->target = target;
        fresh->key = key;
        timer = fresh.get();
        addTimer(std::move(fresh));
    }
    // runTimer calls a copy, so this may run from inside the timer's own callback.
    timer->callback = callback;
    timer->paused = paused;
    // configure raises the generation, so a last run that reschedules itself is not removed
    // afterwards.
    timer->configure(interval, repeat, delay);
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, CC_REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    // An unknown key or target does nothing.
    removeTimer(findTimer(target, key, nullptr));
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(target, key, nullptr) != nullptr;
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused) {
    if (target == nullptr || selector == nullptr) {
        log("Scheduler::schedule: refused a selector entry without target or selector");
        return;
    }
    // Selector entries are found by target and selector alone.
    Timer* timer = findTimer(target, std::string(), selector);
    if (timer == nullptr) {
        auto fresh = std::make_unique<Timer>();
        fresh->target = target;
        fresh->selector = selector;
        timer = fresh.get();
        addTimer(std::move(fresh));
    }
    // The target is captured as a raw pointer and not retained, so the entry must be unscheduled
    // before the target is destroyed.
    timer->callback = [target, selector](float dt) { (target->*selector)(dt); };
    timer->paused = paused;
    timer->configure(interval, repeat, delay);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, CC_REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (selector != nullptr) removeTimer(findTimer(target, std::string(), selector));
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, const Ref* target) const {
    return selector != nullptr && findTimer(target, std::string(), selector) != nullptr;
}

// --- Per-frame updates -------------------------------------------------------------------------------

void Scheduler::schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused) {
    // Refused silently, unlike timers, which log.
    if (target == nullptr || !callback) return;
    // A target has at most one per-frame entry; scheduling again replaces it, priority included.
    unscheduleUpdate(target);
    auto entry = std::make_unique<PerFrame>();
    entry->target = target;
    entry->callback = callback;
    entry->priority = priority;
    entry->paused = paused;
    if (_updating) {
        // Inserting mid-list would shift the entries being walked; sort once the frame is done.
        _updates.push_back(std::move(entry));
        _updatesNeedSort = true;
        return;
    }
    // Keep the list sorted by priority; an equal priority goes after those already there.
    auto at = std::upper_bound(_updates.begin(), _updates.end(), priority,
                               [](int p, const std::unique_ptr<PerFrame>& e) { return p < e->priority; });
    // For example, with priorities 0, 5, 5, 10, a new 5 lands after both 5s and before 10.
    _updates.insert(at, std::move(entry));
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto& u : _updates) {
        if (!u->removed && u->target == target) {
            u->removed = true;
            _needsCompaction = true;
        }
    }
    if (!_updating) compact();
}

// --- Script entries ----------------------------------------------------------------------------------

unsigned int Scheduler::scheduleScriptFunc(int handler, float interval, bool paused) {
    // 0 means no handler, and 0 is also the failure id returned.
    if (handler == 0) return 0;
    auto entry = std::make_unique<Timer>();
    // The counter skips 0 when it wraps, so 0 never names an entry.
    if (++_nextScriptEntryId == 0) ++_nextScriptEntryId;
    entry->scriptEntryId = _nextScriptEntryId;
    entry->scriptHandler = handler;
    entry->paused = paused;
    // Script entries repeat forever with no delay; they end only through unscheduleScriptEntry,
    // unscheduleAll or the destructor.
    entry->configure(interval, CC_REPEAT_FOREVER, 0.0f);
    const unsigned int id = entry->scriptEntryId;
    addTimer(std::move(entry));
    return id;
}

void Scheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID) {
    if (scheduleScriptEntryID == 0) return;
    // Ids are unique, so the first live match is the only one.
    for (auto& t : _timers) {
        if (!t->removed && t->scriptEntryId == scheduleScriptEntryID) {
            removeTimer(t.get());
            return;
        }
    }
}

// --- Targets -----------------------------------------------------------------------------------------

void Scheduler::unscheduleAllForTarget(void* target) {
    if (target == nullptr) return;
    // Mark everything first and compact once at the end.
    const bool wasUpdating = _updating;
    // Restoring the previous flag afterwards keeps an outer frame's deferral in force.
    _updating = true;
    for (auto& t : _timers)
        if (!t->removed && t->scriptEntryId == 0 && t->target == target) removeTimer(t.get());
    _updating = wasUpdating;
    // With no frame running, unscheduleUpdate compacts both lists, which also erases the timers
    // marked above.
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() {
    const bool wasUpdating = _updating;
    _updating = true;
    // Script entries are included, so their handlers are released.
    for (size_t i = 0; i < _timers.size(); ++i) removeTimer(_timers[i].get());
    // Per-frame entries are marked directly; they have no handler to release.
    for (auto& u : _updates) {
        u->removed = true;
        _needsCompaction = true;
    }
    _updating = wasUpdating;
    if (!_updating) compact();
}

void Scheduler::pauseTarget(void* target) {
    if (target == nullptr) return;
    for (auto& t : _timers)
        if (t->target == target && t->scriptEntryId == 0) t->paused = true;
    for (auto& u : _updates)
        if (u->target == target) u->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (target == nullptr) return;
    for (auto& t : _timers)
        if (t->target == target && t->scriptEntryId == 0) t->paused = false;
    for (auto& u : _updates)
        if (u->target == target) u->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    // True only when the target has at least one live entry and all of them are paused; a target
    // with no entries is not paused.
    bool any = false;
    for (const auto& t : _timers) {
        if (t->removed || t->scriptEntryId != 0 || t->target != target) continue;
        if (!t->paused) return false;
        any = true;
    }
    for (const auto& u : _updates) {
        if (u->removed || u->target != target) continue;
        if (!u->paused) return false;
        any = true;
    }
    return any;
}

// --- The frame -----------------------------------------------------------------------------------------

void Scheduler::runTimer(Timer& timer, float dt) {
    // The first call after configure counts as time zero. For example, interval 1 with steps of
    // 0.4 fires on the fourth call, at elapsed 1.2.
    if (timer.firstTick) {
        timer.firstTick = false;
        timer.elapsed = 0.0f;
    } else {
        timer.elapsed += dt;
    }
    const float due = timer.useDelay ? timer.delay : timer.interval;
    // At most one run per step. Time beyond the due value is not carried over, because elapsed
    // resets to 0.
    if (timer.elapsed < due) return;

    // The callback receives the whole elapsed time, 1.2 in the example above, not the interval.
    const float passed = timer.elapsed;
    timer.elapsed = 0.0f;
    timer.useDelay = false;
    ++timer.timesExecuted;
    // With repeat 2, the third run is the last.
    const bool last = !timer.forever && timer.timesExecuted > timer.repeat;
    const unsigned int generation = timer.generation;

    if (timer.scriptEntryId != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->executeSchedule(timer.scriptHandler, passed);
    } else {
        // Call a copy: the callback may reschedule its own key, which replaces timer.callback.
        ccSchedulerFunc callback = timer.callback;
        callback(passed);
    }
    // A callback that rescheduled its own entry gave it new settings: it is no longer the last run.
    if (last && !timer.removed && timer.generation == generation) removeTimer(&timer);
}

void Scheduler::update(float dt) {
    // !(dt > 0) is also true for NaN, which a plain dt <= 0 test would miss.
    if (!(dt > 0.0f)) dt = 0.0f;  // negative and NaN
    const bool wasUpdating = _updating;
    // Saved and restored so that a nested call does not end the outer frame's deferral.
    _updating = true;

    // Entries added by callbacks land beyond these counts and wait for the next frame. Indices stay
    // valid because nothing is erased until compaction.
    const size_t updateCount = _updates.size();
    for (size_t i = 0; i < updateCount && i < _updates.size(); ++i) {
        PerFrame& u = *_updates[i];
        if (u.removed || u.paused) continue;
        // Calls a copy, so the callback may replace or remove its own entry while it runs.
        ccSchedulerFunc callback = u.callback;
        callback(dt);
    }

    const size_t timerCount = _timers.size();
    for (size_t i = 0; i < timerCount && i < _timers.size(); ++i) {
        Timer& t = *_timers[i];
        // Paused timers do not accumulate time.
        if (t.removed || t.paused) continue;
        runTimer(t, dt);
    }

    _updating = wasUpdating;
    // Only the outermost call compacts and re-sorts.
    if (!_updating) finishFrameChanges();

    // The queue is swapped out under the lock and run without it, so functions may queue more
    // functions, which wait for the next frame.
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        functions.swap(_functionsToPerform);
    }
    // They run after compaction and outside the deferral, so removals they make take effect at
    // once.
    for (auto& f : functions) f();
}

// --- Any thread ----------------------------------------------------------------------------------------

void Scheduler::performFunctionInCocosThread(std::function<void()> function) {
    // An empty function is dropped here rather than failing later when called.
    if (!function) return;
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(std::move(function));
}

void Scheduler::removeAllFunctionsToBePerformedInCocosThread() {
    // Dropped functions are destroyed after the lock is released, so their destructors may queue
    // new functions without deadlocking.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        dropped.swap(_functionsToPerform);
    }
}

}  // namespace cocos2d
