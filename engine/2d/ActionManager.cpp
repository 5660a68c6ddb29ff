/*
 * Keeps one element per target, each holding that target's retained running actions. addAction
 * creates elements, and the remove methods stop and release actions and then drop the elements
 * that became empty. update steps a retained snapshot of the actions. While _updating is set,
 * dropEmptyElements does nothing, so elements found during the walk are not destroyed under it.
 * Targets are released only after the element list has been rewritten, because a node's destructor
 * calls back into this manager.
 */
#include "2d/ActionManager.h"

#include <algorithm>

#include "2d/Action.h"
#include "2d/Node.h"
#include "base/Log.h"

namespace cocos2d {

/// The running actions of one target.
struct ActionManager::Element {
    Node* target = nullptr;        // retained while the element exists
    std::vector<Action*> actions;  // each retained
    bool paused = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

// A linear search over all targets. Null slots exist only briefly inside dropEmptyElements and are
// skipped.
ActionManager::Element* ActionManager::find(const Node* target) const {
    for (const auto& e : _elements)
        if (e && e->target == target) return e.get();
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        log("ActionManager::addAction: refused a null action or target");
        return;
    }
    // Every target's list is searched, because the action may be running on another node. This
    // keeps each action in at most one list, which eraseAction and the retain counts rely on.
    for (const auto& e : _elements) {
        if (e && std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) {
            log("ActionManager::addAction: refused an action that is already running");
            return;
        }
    }
    Element* element = find(target);
    // This is the target's first action. The new element takes the paused flag passed in and a
    // reference to the target, which dropEmptyElements releases.
    if (element == nullptr) {
        auto fresh = std::make_unique<Element>();
        fresh->target = target;
        fresh->paused = paused;
        target->retain();
        element = fresh.get();
        _elements.push_back(std::move(fresh));
    }
    // startWithTarget runs last, once the action is already listed and retained.
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

// Does nothing if this element does not list the action. stop runs before release, because release
// may destroy the action.
void ActionManager::eraseAction(Element* element, Action* action) {
    auto it = std::find(element->actions.begin(), element->actions.end(), action);
    if (it == element->actions.end()) return;
    element->actions.erase(it);
    action->stop();
    action->release();
}

void ActionManager::dropEmptyElements() {
    if (_updating) return;  // update() drops them once its walk is over
    std::vector<Node*> released;
    for (auto& e : _elements) {
        if (e && e->actions.empty()) {
            released.push_back(e->target);
            e.reset();
        }
    }
    // Removes, in one pass, the slots that were reset above.
    _elements.erase(std::remove(_elements.begin(), _elements.end(), nullptr), _elements.end());
    // Last: releasing a target may destroy it, and its destructor calls back into this manager.
    for (Node* target : released) target->release();
}

void ActionManager::removeAllActions() {
    for (auto& e : _elements) {
        if (!e) continue;
        // Each list is swapped out before its actions are stopped, so anything a stop does to the
        // manager already sees the element as empty.
        std::vector<Action*> actions;
        actions.swap(e->actions);
        for (Action* a : actions) {
            a->stop();
            a->release();
        }
    }
    dropEmptyElements();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (element == nullptr) return;
    // Uses the same swap as removeAllActions. The element itself stays until dropEmptyElements
    // finds it empty.
    std::vector<Action*> actions;
    actions.swap(element->actions);
    for (Action* a : actions) {
        a->stop();
        a->release();
    }
    dropEmptyElements();
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) return;
    for (const auto& e : _elements) {
        // The search stops at the first element that holds the action, since addAction lets an
        // action be listed under only one target.
        if (e && std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) {
            eraseAction(e.get(), action);
            dropEmptyElements();
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* action = getActionByTag(tag, target)) removeAction(action);
}

// A null target matches no element, because addAction refuses null targets, so the result is null.
Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (const Element* element = find(target))
        for (Action* a : element->actions)
            if (a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = find(target);
    return element ? element->actions.size() : 0;
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (const auto& e : _elements)
        if (e) n += e->actions.size();
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const Element* element = find(target);
    return element != nullptr && element->paused;
}

void ActionManager::update(float dt) {
    // The flag is saved and restored rather than simply cleared, so a nested update cannot let
    // dropEmptyElements run in the middle of the outer walk.
    const bool wasUpdating = _updating;
    _updating = true;

    // The targets and their actions as they are now, all retained, so that an action that removes
    // others, adds new ones or releases nodes cannot destroy anything checked below. Actions added
    // during this update are not in the list and first run in the next one.
    struct Pending {
        Node* target;
        std::vector<Action*> actions;
    };
    std::vector<Pending> pending;
    for (const auto& e : _elements) {
        // Paused and empty targets are left out of the snapshot and get no step this frame.
        if (!e || e->paused || e->actions.empty()) continue;
        // A copy of the action list, so steps that change the live vector do not disturb the walk.
        // For example, with actions A and B, where A removes B: B stays in the copy, but the
        // membership check below skips it.
        pending.push_back({e->target, e->actions});
        e->target->retain();
        for (Action* a : e->actions) a->retain();
    }

    for (const Pending& p : pending) {
        for (Action* action : p.actions) {
            Element* element = find(p.target);  // an action may have emptied or paused its target
            // Once the target has no element or is paused, the rest of its snapshot is skipped for
            // this frame.
            if (element == nullptr || element->paused) break;
            if (std::find(element->actions.begin(), element->actions.end(), action) == element->actions.end())
                continue;  // removed by an earlier action this frame
            action->step(dt);
            // Looked up again because the step may have emptied the target. With no element left,
            // the action has already been erased.
            element = find(p.target);
            if (element != nullptr && action->isDone()) eraseAction(element, action);
        }
    }

    // Restored before dropping, so the elements emptied during this walk are dropped here, unless
    // an outer update is still running.
    _updating = wasUpdating;
    dropEmptyElements();
    // The snapshot references are released last, after the element list has been rewritten,
    // because these releases may destroy actions and nodes.
    for (const Pending& p : pending) {
        for (Action* a : p.actions) a->release();
        p.target->release();
    }
}

}  // namespace cocos2d
