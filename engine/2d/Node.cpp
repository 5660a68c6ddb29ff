/*
 * Holds a node of the scene tree. It owns retained children, which are sorted lazily by local z
 * order, and caches its local transform until a placement setter marks it dirty. Actions and
 * schedules are forwarded to the director's shared action manager and scheduler, which the node
 * retains for its whole life. onEnter and onExit travel down the tree and resume or pause each
 * node's actions and schedules. Removing a child runs onExit, then the optional cleanup, and only
 * then drops the parent's reference. visit draws the children with negative z, then the node
 * itself, then the other children.
 */
#include "2d/Node.h"

#include <algorithm>
#include <new>

#include "2d/Action.h"
#include "2d/ActionManager.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "math/MathUtil.h"

namespace cocos2d {

namespace {
// Used with a stable sort, so that equal z orders keep the order in which they were added (or last
// given a new z order).
bool byZOrder(const Node* a, const Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder();
}
}  // namespace

// The three managers are taken from the director at construction and retained, so the destructor
// can still reach them after the director has moved on.
Node::Node() {
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _actionManager = director->getActionManager();
    _eventDispatcher = director->getEventDispatcher();
    _scheduler->retain();
    _actionManager->retain();
    _eventDispatcher->retain();
}

Node::~Node() {
    // Children first, without onExit: a node is only destroyed once it has left the stage.
    for (Node* child : _children) {
        // The link is cleared before release, so a child that is still held elsewhere no longer
        // points at this node.
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    // These calls need the managers, so they come before the releases below.
    _actionManager->removeAllActionsFromTarget(this);
    _scheduler->unscheduleAllForTarget(this);
    _eventDispatcher->release();
    _actionManager->release();
    _scheduler->release();
}

Node* Node::create() {
    auto* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool Node::init() {
    return true;
}

// --- Tree --------------------------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    // With no z order given, the child keeps its own. A null child gives 0 and is then refused by
    // the overload.
    addChild(child, child ? child->_localZOrder : 0);
}

void Node::addChild(Node* child, int localZOrder) {
    // A child that has a parent must be removed first, so a node is never in two child lists.
    if (child == nullptr || child == this || child->_parent != nullptr) {
        log("Node::addChild: refused a null child, the node itself, or a child that has a parent");
        return;
    }
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child == nullptr || child == this || child->_parent != nullptr) {
        log("Node::addChild: refused a null child, the node itself, or a child that has a parent");
        return;
    }
    // The tag is set only after the checks pass, so a refused child keeps its old tag.
    child->_tag = tag;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child == nullptr || child == this || child->_parent != nullptr) {
        log("Node::addChild: refused a null child, the node itself, or a child that has a parent");
        return;
    }
    child->_name = name;
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    // A node cannot become a child of one of its own descendants.
    for (const Node* p = this; p != nullptr; p = p->_parent) {
        // Walks from this node up to the root. For example, adding a node's grandparent as its
        // child finds the grandparent two steps up and refuses it.
        if (p == child) {
            log("Node::addChild: refused a child that is an ancestor of the node");
            return;
        }
    }
    // The parent's reference, which is released by detachChild or by the destructor.
    child->retain();
    _children.push_back(child);
    child->_localZOrder = localZOrder;
    child->_parent = this;
    // The list is sorted at the next visit. Until then the new child sits at the end, which also
    // keeps it after children of equal z.
    _reorderChildDirty = true;
    // A child added to a running node enters at once. Otherwise it enters later, with its parent.
    if (_running) child->onEnter();
}

void Node::detachChild(size_t index, bool cleanup) {
    Node* child = _children[index];
    // Keep the child alive through its exit callbacks, which may run scripts.
    child->retain();
    // onExit runs only under a running parent, matching the onEnter in insertChild.
    if (_running) child->onExit();
    if (cleanup) child->cleanup();
    // onExit may have changed the child list: find the child again.
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) {
        _children.erase(it);
        // If onExit already removed the child, the parent's reference was dropped there, and only
        // the local reference below is released.
        child->_parent = nullptr;
        child->release();  // the parent's reference
    }
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr) return;
    auto it = std::find(_children.begin(), _children.end(), child);
    // A node that is not a child of this one is ignored.
    if (it == _children.end()) return;
    detachChild(static_cast<size_t>(it - _children.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Bounded by the count at the start, in case exit callbacks add children.
    for (size_t n = _children.size(); n > 0 && !_children.empty(); --n) detachChild(0, cleanup);
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent does the removal. A node without a parent does nothing.
    if (_parent) _parent->removeChild(this, cleanup);
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : _children)
        if (child->_name == name) return child;
    return nullptr;
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children)
        if (child->_tag == tag) return child;
    return nullptr;
}

void Node::setLocalZOrder(int localZOrder) {
    // An unchanged z order does not mark the parent's list for sorting.
    if (localZOrder == _localZOrder) return;
    _localZOrder = localZOrder;
    // Only the parent's flag is set. The sort itself waits for the parent's next visit.
    if (_parent) _parent->_reorderChildDirty = true;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    std::stable_sort(_children.begin(), _children.end(), byZOrder);
    _reorderChildDirty = false;
}

// --- Placement -----------------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
    _position = position;
    markTransformDirty();
}

void Node::setPosition(float x, float y) {
    setPosition(Vec2(x, y));
}

void Node::getPosition(float* x, float* y) const {
    if (x) *x = _position.x;
    if (y) *y = _position.y;
}

void Node::setPositionX(float x) {
    setPosition(Vec2(x, _position.y));
}
void Node::setPositionY(float y) {
    setPosition(Vec2(_position.x, y));
}

void Node::setScale(float scale) {
    setScale(scale, scale);
}

void Node::setScale(float scaleX, float scaleY) {
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) {
    setScale(scaleX, _scaleY);
}
void Node::setScaleY(float scaleY) {
    setScale(_scaleX, scaleY);
}

void Node::setRotation(float degrees) {
    _rotation = degrees;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    _anchorPoint = anchor;
    // Cached in points. For example, anchor (0.5, 0.5) on a node of size 100 by 40 gives (50, 20).
    _anchorPointInPoints = Vec2(anchor.x * _contentSize.width, anchor.y * _contentSize.height);
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    _contentSize = size;
    // Kept in step with the anchor, because the transform uses the value in points.
    _anchorPointInPoints = Vec2(_anchorPoint.x * size.width, _anchorPoint.y * size.height);
    markTransformDirty();
}

Rect Node::getBoundingBox() const {
    // Maps the four corners of the content rectangle into parent space. The box encloses all four,
    // so a rotated node gets a box larger than its content.
    const Mat4& t = getNodeToParentTransform();
    const Vec2 corners[4] = {t.transformPoint(Vec2(0, 0)), t.transformPoint(Vec2(_contentSize.width, 0)),
                             t.transformPoint(Vec2(0, _contentSize.height)),
                             t.transformPoint(Vec2(_contentSize.width, _contentSize.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// --- Colour ------------------------------------------------------------------------------------------------

void Node::setColor(const Color3B& color) {
    _color = color;
}
void Node::setOpacity(uint8_t opacity) {
    _opacity = opacity;
}

// --- Transforms ----------------------------------------------------------------------------------------

const Mat4& Node::getNodeToParentTransform() const {
    if (_transformDirty) {
        // Built as translate, rotate and scale, then the anchor point is moved to the origin, so
        // the node turns and scales around its anchor. For example, anchor point (50, 20) at
        // position (200, 100), with no rotation or scale, puts local (50, 20) at (200, 100).
        Mat4 t = Mat4::createTranslation(_position.x, _position.y, 0.0f);
        if (_rotation != 0.0f) t.rotateZ(-degreesToRadians(_rotation));
        if (_scaleX != 1.0f || _scaleY != 1.0f) t.scale(_scaleX, _scaleY, 1.0f);
        if (!_anchorPointInPoints.isZero())
            t.translate(-_anchorPointInPoints.x, -_anchorPointInPoints.y, 0.0f);
        // A cache kept inside a const method. Here the flag is cleared, and the placement setters
        // set it again through markTransformDirty.
        _transform = t;
        _transformDirty = false;
    }
    return _transform;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    // Bounded by the depth of the tree, which cannot loop (addChild refuses ancestors).
    for (const Node* p = _parent; p != nullptr; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    // Recomputes the world matrix and its inverse on every call.
    return getNodeToWorldTransform().getInversed().transformPoint(worldPoint);
}

// --- Drawing -------------------------------------------------------------------------------------------

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // The dirty bit is read before getNodeToParentTransform clears it, so the children learn that
    // this node changed this frame.
    const uint32_t flags = parentFlags | (_transformDirty ? FLAGS_TRANSFORM_DIRTY : 0u);
    const Mat4 model = parentTransform * getNodeToParentTransform();

    // Sorting first puts the children with negative z at the front of the list.
    sortAllChildren();
    // Walked by index against the live list: drawing code is not expected to change the tree, but if it
    // does, no removed (possibly destroyed) child is touched.
    size_t i = 0;
    // For example, children with z orders -1, 0 and 2 draw the -1 child, then this node, then the
    // 0 and 2 children.
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i)
        _children[i]->visit(renderer, model, flags);
    draw(renderer, model, flags);
    for (; i < _children.size(); ++i) _children[i]->visit(renderer, model, flags);
}

void Node::visit() {
    // Called directly, the node starts from its parent's world transform, so it draws where it
    // sits in the tree.
    const Mat4 parentTransform = _parent ? _parent->getNodeToWorldTransform() : Mat4::IDENTITY;
    visit(Director::getInstance()->getRenderer(), parentTransform, 0);
}

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

// --- Running state -------------------------------------------------------------------------------------

void Node::onEnter() {
    // The flag is set before the children enter, so a child added during this loop enters through
    // insertChild.
    _running = true;
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    // Bounded by the count at the start; children added meanwhile entered when they were added.
    const size_t count = _children.size();
    for (size_t i = 0; i < count && i < _children.size(); ++i)
        if (!_children[i]->_running) _children[i]->onEnter();
}

void Node::onExit() {
    // Actions and schedules are paused, not removed: onEnter resumes them, and only cleanup stops
    // them.
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _running = false;
    const size_t count = _children.size();
    for (size_t i = 0; i < count && i < _children.size(); ++i)
        if (_children[i]->_running) _children[i]->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    const size_t count = _children.size();
    // The children are stopped as well but stay attached.
    for (size_t i = 0; i < count && i < _children.size(); ++i) _children[i]->cleanup();
}

// --- Actions -------------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (action == nullptr) return nullptr;
    // The paused flag is !_running. As addAction shows, it applies only when the node has no
    // running actions yet, and onEnter resumes the target.
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    // Only actions that were started on this node are stopped; an action started on another node
    // is ignored.
    if (action && action->getOriginalTarget() == this) _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    _actionManager->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return _actionManager->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return _actionManager->getNumberOfRunningActionsInTarget(this);
}

// --- Schedules -----------------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    // Like actions, schedules made while the node is off stage start paused until onEnter.
    _scheduler->scheduleUpdate(this, 0, !_running);
}

void Node::unscheduleUpdate() {
    _scheduler->unscheduleUpdate(this);
}

void Node::update(float /*dt*/) {}

void Node::schedule(const ccSchedulerFunc& callback, float interval, const std::string& key) {
    _scheduler->schedule(callback, this, interval, !_running, key);
}

void Node::unschedule(const std::string& key) {
    _scheduler->unschedule(key, this);
}

void Node::unscheduleAllCallbacks() {
    _scheduler->unscheduleAllForTarget(this);
}

}  // namespace cocos2d
