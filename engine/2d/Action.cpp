/*
 * Gives every action its default behaviour: it is done at once, records its target when started
 * and does no per-frame work.
 */
#include "2d/Action.h"

#include "base/StringUtils.h"

namespace cocos2d {

std::string Action::description() const {
    return StringUtils::format("<Action | Tag = %d>", _tag);
}

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

// Only the current target is cleared, so the original target can still be read after stop.
void Action::stop() {
    _target = nullptr;
}

void Action::step(float /*dt*/) {}

void Action::update(float /*time*/) {}

}  // namespace cocos2d
