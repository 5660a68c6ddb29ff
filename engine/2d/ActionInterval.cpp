/*
 * Runs the clock of an action spread over a duration. initWithDuration and startWithTarget reset
 * the clock, each step advances the elapsed time and passes the clamped progress to update, and
 * isDone compares the elapsed time with the duration.
 */
#include "2d/ActionInterval.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/StringUtils.h"

namespace cocos2d {

bool ActionInterval::initWithDuration(float d) {
    // NaN fails the comparison with zero, so it needs its own test. A rejected duration leaves
    // every field unchanged.
    if (std::isnan(d) || d < 0.0f) return false;
    _duration = d;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

std::string ActionInterval::description() const {
    return StringUtils::format("<ActionInterval | Tag = %d, Duration = %g>", _tag,
                               static_cast<double>(_duration));
}

ActionInterval* ActionInterval::clone() const {
    auto* copy = new (std::nothrow) ActionInterval();
    if (copy == nullptr) return nullptr;
    copy->initWithDuration(_duration);
    copy->autorelease();
    return copy;
}

ActionInterval* ActionInterval::reverse() const {
    return clone();
}

bool ActionInterval::isDone() const {
    return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else if (dt > 0.0f) {  // negative and NaN frame times do not move the clock
        _elapsed += dt;
    }
    // A zero duration gives progress 1 straight away. For example, duration 2 and elapsed 0.5 give
    // 0.25, and an overshoot to elapsed 2.1 is clamped to 1.
    float t = _duration > 0.0f ? _elapsed / _duration : 1.0f;
    t = std::max(0.0f, std::min(1.0f, t));
    update(t);
}

}  // namespace cocos2d
