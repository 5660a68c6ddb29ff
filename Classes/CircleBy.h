#pragma once

#include "2d/ActionInterval.h"
#include "math/Vec2.h"

/// An interval action that moves its node around a circle, one fixed angle step per frame.
///
/// The step is fixed at creation from the duration and the Director's animation interval I:
/// 2 pi / (duration / I), so at exactly I seconds a frame the node goes round once in `duration`
/// seconds; at another frame rate it goes round less or more before the action ends. Each update puts
/// the node at (centre.x + r sin a, centre.y + r cos a) with a = step x n for the n-th update (the first
/// update already uses n = 1): the circle starts straight above the centre and turns towards +x. The
/// count is never reset, so running the same action again continues where it stopped. `clone` and
/// `reverse` are the interval action's own and carry no circle. Main thread only.
class CirCleBy : public cocos2d::ActionInterval {
public:
    /// A new autoreleased action; null when the duration is negative or not a number (the interval
    /// action refuses it). A duration of 0 gives a step of one full turn: the action's single update
    /// puts the node at the top of the circle.
    static CirCleBy* create(float duration, const cocos2d::Vec2& center, float radius);

    /// Sets the duration (as the interval action does), the centre, the radius and the step; answers
    /// the interval action's result, and changes nothing of its own on failure.
    bool initWithDuration(float duration, const cocos2d::Vec2& center, float radius);

    /// One step round the circle; `time` is not used.
    void update(float time) override;

protected:
    CirCleBy() = default;
    ~CirCleBy() override = default;

    cocos2d::Vec2 m_center;     // centre, in the coordinates of the target's parent
    float m_fRadius = 0.0f;     // radius
    float m_fAngleStep = 0.0f;  // angle added per step, radians
    float m_fStepCount = 1.0f;  // number of the next step
};
