#pragma once

#include <memory>
#include <vector>

#include "base/Ref.h"

namespace cocos2d {

class Action;
class Node;

/// Runs actions on nodes: `update(dt)` steps every running action of every target that is not paused
/// once, and removes (stopping them) the actions that are done.
///
/// The manager retains each running action and each target that has running actions; both are
/// released when the action ends or is removed. Actions may add and remove actions (their own
/// included) and destroy nodes while `update` runs: a removed action is not stepped again, an added
/// one is first stepped in the next update. Main thread only.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    /// Starts `action` on `target` (`startWithTarget`). `paused` applies when the target has no
    /// running actions yet; otherwise the target keeps its pause state. Null arguments, or an action
    /// that is already running, are refused (logged).
    void addAction(Action* action, Node* target, bool paused);
    /// Stops and removes every action of every target.
    void removeAllActions();
    /// Stops and removes every action of `target`.
    void removeAllActionsFromTarget(Node* target);
    /// Stops and removes one action; unknown actions are ignored.
    void removeAction(Action* action);
    /// Stops and removes the first action of `target` with the tag.
    void removeActionByTag(int tag, Node* target);
    /// The first running action of `target` with the tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    /// Steps every running action once. Main thread, once a frame.
    void update(float dt);

private:
    struct Element;

    Element* find(const Node* target) const;
    void eraseAction(Element* element, Action* action);
    void dropEmptyElements();

    std::vector<std::unique_ptr<Element>> _elements;
    bool _updating = false;
};

}  // namespace cocos2d
