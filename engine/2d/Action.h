#pragma once

#include <string>

#include "base/Ref.h"

namespace cocos2d {

class Node;

/// Something that changes a node over time, run by the ActionManager (`Node::runAction`).
///
/// Life of an action: `startWithTarget` when it starts running on a node, then `step(dt)` once a frame
/// until `isDone`, then `stop`. `update(t)` applies the action at progress t (0 to 1). An action runs on
/// one node at a time; the ActionManager retains it while it runs. Main thread only.
class Action : public Ref, public Clonable {
public:
    /// Tag of an action that has none.
    static const int INVALID_TAG = -1;

    /// A short text naming the action, for logs.
    virtual std::string description() const;
    /// A new autoreleased copy of the action, not running.
    Action* clone() const override = 0;
    /// A new autoreleased action that does the opposite.
    virtual Action* reverse() const = 0;
    /// True when the action has finished. The base action is always done.
    virtual bool isDone() const;
    /// The action starts on `target` (which the action does not retain; the ActionManager does).
    virtual void startWithTarget(Node* target);
    /// The action stops running; it forgets its target.
    virtual void stop();
    /// Called once a frame with the frame time. The base does nothing.
    virtual void step(float dt);
    /// Applies the action at progress `time` (0 to 1). The base does nothing.
    virtual void update(float time);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    /// The node the action was started on (kept after `stop`).
    Node* getOriginalTarget() const { return _originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;
    ~Action() override = default;

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
};

/// An action that runs for a duration (in seconds).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

protected:
    FiniteTimeAction() = default;
    ~FiniteTimeAction() override = default;

    float _duration = 0.0f;
};

}  // namespace cocos2d
