#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/Scheduler.h"
#include "math/Color.h"
#include "math/Geometry.h"
#include "math/Mat4.h"

namespace cocos2d {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scheduler;

/// The base of everything placed in a scene: a tree of reference-counted nodes, each with a position,
/// scale, rotation, anchor point and content size that make its transform relative to its parent.
///
/// Ownership: a parent retains its children; `removeChild` releases them. `create` returns an
/// autoreleased node. A node is "running" while it is part of the running scene (between `onEnter`
/// and `onExit`); actions and scheduled callbacks of a node that is not running are paused until it
/// enters. Removing a child with cleanup stops its actions and removes its schedules.
///
/// Transform: points of the node's content map to the parent's space by
///   translate(position) * rotateZ(-rotation) * scale(scaleX, scaleY) * translate(-anchorPointInPoints)
/// where the rotation is in degrees, clockwise, and anchorPointInPoints = anchor * contentSize.
///
/// Drawing: `visit` walks the tree, children with a negative local z order first, then the node's own
/// `draw`, then the other children (equal z orders in the order they were added or
/// last given a new z order). The base `draw`
/// draws nothing; drawing nodes override it and queue commands on the renderer.
///
/// Main thread only.
class Node : public Ref {
public:
    /// Bits of the `flags` passed down by `visit`.
    static const uint32_t FLAGS_TRANSFORM_DIRTY = 1u << 0;
    static const uint32_t FLAGS_CONTENT_SIZE_DIRTY = 1u << 1;
    static const uint32_t FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY;
    /// Tag of a node that has none.
    static const int INVALID_TAG = -1;

    /// A new autoreleased node; null when `init` fails.
    static Node* create();
    virtual bool init();

    // --- Tree --------------------------------------------------------------------------------------

    /// Adds `child` (retained) with z order 0 / `localZOrder`, and optionally a tag or a name. A null
    /// child, the node itself, or a child that already has a parent is refused (logged). A child added to
    /// a running node enters at once.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);

    /// Removes `child` (onExit when running, cleanup when asked, then released). Not a child: ignored.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    /// Removes the node from its parent (with cleanup); nothing when it has none. The parent's
    /// reference goes, so the node may be destroyed here unless someone else holds it.
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);

    const std::vector<Node*>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }
    /// The first child with the name / tag, or null.
    Node* getChildByName(const std::string& name) const;
    Node* getChildByTag(int tag) const;
    Node* getParent() const { return _parent; }

    virtual void setLocalZOrder(int localZOrder);
    int getLocalZOrder() const { return _localZOrder; }

    // --- Placement ---------------------------------------------------------------------------------

    virtual void setPosition(const Vec2& position);
    virtual void setPosition(float x, float y);
    const Vec2& getPosition() const { return _position; }
    void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual void setPositionY(float y);
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }

    /// Sets both scale factors. Negative factors flip the node.
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    /// The x scale factor (the same as y after `setScale(float)`).
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    /// Rotation in degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }

    /// The point of the content placed at the position, in fractions of the content size.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }
    /// The content rectangle in the parent's space (the axis-aligned bounds of the transformed box).
    Rect getBoundingBox() const;

    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

    // --- Identity ----------------------------------------------------------------------------------

    virtual void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    virtual void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    /// An opaque pointer for the owner's use; the node does not own it.
    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // --- Colour ------------------------------------------------------------------------------------

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return _color; }
    /// The colour that drawing uses (the node's own colour).
    const Color3B& getDisplayedColor() const { return _color; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _opacity; }
    /// The opacity that drawing uses (the node's own opacity).
    uint8_t getDisplayedOpacity() const { return _opacity; }

    // --- Transforms --------------------------------------------------------------------------------

    /// The node's transform relative to its parent (see the class comment).
    virtual const Mat4& getNodeToParentTransform() const;
    /// The transform from the node's space to the space of the root of its tree.
    Mat4 getNodeToWorldTransform() const;
    /// A point of the node's space in the root's space, and back.
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;

    // --- Drawing -----------------------------------------------------------------------------------

    /// Draws the tree below and including this node with `parentTransform` as the parent's model
    /// transform. Invisible nodes and their children are skipped.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    /// Visits with the Director's renderer and the parent's world transform (identity without parent).
    virtual void visit();
    /// Queues this node's own drawing; `transform` is its model transform. The base draws nothing.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);

    // --- Running state -----------------------------------------------------------------------------

    /// The node joins the running scene: it and its children become running and their actions and
    /// schedules resume.
    virtual void onEnter();
    /// The node leaves the running scene: its actions and schedules pause, then its children leave.
    virtual void onExit();
    /// Stops every action and removes every schedule of the node and its children.
    virtual void cleanup();
    bool isRunning() const { return _running; }

    // --- Actions -----------------------------------------------------------------------------------

    /// Runs `action` on this node through the Director's ActionManager (which retains it); paused
    /// until the node is running. Returns the action.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- Schedules ---------------------------------------------------------------------------------

    /// Calls `update(dt)` every frame while the node is running.
    void scheduleUpdate();
    void unscheduleUpdate();
    /// Called every frame after `scheduleUpdate`. The base does nothing.
    virtual void update(float dt);
    /// Schedules `callback` under `key` for this node (forever, every `interval` seconds).
    void schedule(const ccSchedulerFunc& callback, float interval, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

protected:
    Node();
    ~Node() override;

    /// Sorts the children by local z order (stable) when the order changed.
    void sortAllChildren();
    /// Called when the transform inputs change.
    void markTransformDirty() { _transformDirty = true; }

    std::vector<Node*> _children;
    Node* _parent = nullptr;
    int _localZOrder = 0;
    bool _reorderChildDirty = false;

    Vec2 _position;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _rotation = 0.0f;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    bool _visible = true;

    std::string _name;
    int _tag = INVALID_TAG;
    void* _userData = nullptr;

    Color3B _color = Color3B::WHITE;
    uint8_t _opacity = 255;

    bool _running = false;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(size_t index, bool cleanup);

    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
};

}  // namespace cocos2d
