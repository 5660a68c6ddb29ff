#pragma once

#include "2d/Action.h"

namespace cocos2d {

/// An action spread over its duration: each frame's `step` adds the frame time to the elapsed time and
/// calls `update` with the progress t = elapsed / duration, limited to [0, 1]. The first step after
/// `startWithTarget` only starts the clock (elapsed 0, `update(0)`), so the frame in which the action
/// was started does not count. The action is done once the elapsed time reaches the duration.
///
/// The base class moves nothing; subclasses override `update`. Its `clone` and `reverse` give a new
/// autoreleased interval action of the same duration (which moves nothing either). Main thread only.
class ActionInterval : public FiniteTimeAction {
public:
    /// Sets the duration and resets the clock. A zero duration makes the action finish at its first
    /// step (with `update(1)`). False for a negative or NaN duration (nothing is changed).
    bool initWithDuration(float d);

    float getElapsed() const { return _elapsed; }
    bool isFirstTick() const { return _firstTick; }

    std::string description() const override;
    ActionInterval* clone() const override;
    ActionInterval* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    ActionInterval() = default;
    ~ActionInterval() override = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

}  // namespace cocos2d
