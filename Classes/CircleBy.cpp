#include "CircleBy.h"

#include <cfloat>
#include <cmath>

#include "2d/Node.h"
#include "base/Director.h"

namespace {
const double kTwoPi = 6.283185307179586;
}  // namespace

CirCleBy* CirCleBy::create(float duration, const cocos2d::Vec2& center, float radius) {
    CirCleBy* action = new CirCleBy();
    if (!action->initWithDuration(duration, center, radius)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CirCleBy::initWithDuration(float duration, const cocos2d::Vec2& center, float radius) {
    if (!cocos2d::ActionInterval::initWithDuration(duration)) return false;
    m_center = center;
    m_fRadius = radius;
    // Frames in the duration, in single precision; the step in double, kept in single precision.
    const float frames = duration / cocos2d::Director::getInstance()->getAnimationInterval();
    const double step = kTwoPi / static_cast<double>(frames);
    // No frame at all (duration 0, or so short that the step no float holds): one update makes a whole
    // turn.
    m_fAngleStep =
        std::isfinite(step) && step <= FLT_MAX ? static_cast<float>(step) : static_cast<float>(kTwoPi);
    m_fStepCount = 1.0f;
    return true;
}

void CirCleBy::update(float /*time*/) {
    const float angle = m_fAngleStep * m_fStepCount;
    const float x = m_center.x + m_fRadius * static_cast<float>(std::sin(static_cast<double>(angle)));
    const float y = m_center.y + m_fRadius * static_cast<float>(std::cos(static_cast<double>(angle)));
    if (_target != nullptr) _target->setPosition(x, y);
    m_fStepCount += 1.0f;
}
