// The node tree, its transforms, the drawing walk and the running state.
#include <cmath>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "TestSupport.h"
#include "base/AutoreleasePool.h"
#include "math/Mat4.h"
#include "math/MathUtil.h"

using namespace cocos2d;

namespace {

// A node that records its draws and its enter/exit calls into a shared log.
class Recorder : public Node {
public:
    // Tests the node tree on the engine fixture from TestSupport: child ownership and lookup, the
    // local transform built from position, scale, rotation, anchor and content size, the order of
    // the drawing walk, and how a running scene drives onEnter, onExit and scheduled updates.
    // Recorder appends its draws and enter and exit calls to a log owned by the test, which
    // compares it with the expected order. Nodes from create are autoreleased, so tests clear the
    // AutoreleasePool to drop any that no parent or explicit retain keeps.
    static Recorder* create(const std::string& name, std::vector<std::string>* log) {
        auto* r = new Recorder();
        r->setName(name);
        r->_log = log;
        r->autorelease();
        return r;
    }
    // Keeps the renderer and transform passed in, so a test can check what the parent's walk
    // computed.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        _log->push_back("draw " + getName());
        lastRenderer = renderer;
        lastTransform = transform;
    }
    // Logging before the base call puts a node's entry ahead of its children's, the order the
    // expected logs assume.
    void onEnter() override {
        _log->push_back("enter " + getName());
        Node::onEnter();
    }
    // Logs before the base call, so a parent's exit appears before its children's.
    void onExit() override {
        _log->push_back("exit " + getName());
        Node::onExit();
    }
    Renderer* lastRenderer = nullptr;
    Mat4 lastTransform;

private:
    // Not owned. The log must outlive every Recorder that writes to it.
    std::vector<std::string>* _log = nullptr;
};

struct NodeTest : enginetest::EngineTest {};

void expectPoint(const Vec2& got, float x, float y) {
    EXPECT_NEAR(got.x, x, 1e-4f);
    EXPECT_NEAR(got.y, y, 1e-4f);
}

}  // namespace

TEST_F(NodeTest, ChildrenAreRetainedFoundAndRemoved) {
    Node* parent = Node::create();
    parent->retain();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    parent->addChild(a, 0, "a");
    parent->addChild(b, 0, 7);
    parent->addChild(c);
    // The count is two: one reference from create's autorelease and one from the parent.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(parent->getChildByName("a"), a);
    EXPECT_EQ(parent->getChildByTag(7), b);
    EXPECT_EQ(parent->getChildByName("zz"), nullptr);
    EXPECT_EQ(a->getParent(), parent);
    EXPECT_EQ(parent->getChildrenCount(), 3u);

    // Refused: null, itself, a child that has a parent, an ancestor.
    parent->addChild(nullptr);
    parent->addChild(parent);
    Node* other = Node::create();
    // a already has parent, so other does not take it. Adding parent under its own child a would
    // make a cycle, so that is refused too.
    other->addChild(a);
    a->addChild(parent);
    EXPECT_EQ(a->getParent(), parent);
    EXPECT_EQ(parent->getParent(), nullptr);
    // b still belongs to parent, so a new node is added under a, showing that nesting below a
    // child is allowed.
    a->addChild(b->getParent() == parent ? Node::create() : nullptr);  // a grandchild is fine

    // retain keeps b alive once removal drops the parent's reference, leaving a count of 1.
    b->retain();
    b->removeFromParent();
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    b->removeFromParent();  // no parent: nothing
    b->release();
    parent->removeChildByName("a");
    parent->removeChild(other);  // not a child: ignored
    // Only c is left: a and b were removed, and other was never a child.
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->release();
    AutoreleasePool::getInstance()->clear();
}

TEST_F(NodeTest, TransformTable) {
    struct Case {
        const char* name;
        Vec2 position;
        float scaleX, scaleY, rotation;
        Vec2 anchor;
        Size content;
        Vec2 local;     // a point of the node's content
        Vec2 expected;  // where it lands in the parent
    };
    // Points go through the anchor offset in points, then scale, then a clockwise rotation in
    // degrees, then position. Traced for "all together 2": the anchor is (5,0), so (10,1) becomes
    // (5,1), scaling gives (10,1), rotating 90 degrees gives (1,-10), and adding (5,5) gives
    // (6,-5).
    const Case cases[] = {
        {"identity", {0, 0}, 1, 1, 0, {0, 0}, {0, 0}, {3, 4}, {3, 4}},
        {"position", {10, 20}, 1, 1, 0, {0, 0}, {0, 0}, {3, 4}, {13, 24}},
        {"scale", {10, 20}, 2, 3, 0, {0, 0}, {0, 0}, {3, 4}, {16, 32}},
        {"negative scale flips", {10, 20}, -1, 1, 0, {0, 0}, {0, 0}, {3, 4}, {7, 24}},
        {"anchor centre", {10, 20}, 1, 1, 0, {0.5f, 0.5f}, {100, 50}, {50, 25}, {10, 20}},
        {"anchor with scale", {0, 0}, 2, 2, 0, {0.5f, 0.5f}, {100, 50}, {100, 50}, {100, 50}},
        {"rotation is clockwise", {0, 0}, 1, 1, 90, {0, 0}, {0, 0}, {1, 0}, {0, -1}},
        {"all together", {5, 5}, 2, 1, 90, {0.5f, 0}, {10, 10}, {5, 0}, {5, 5}},
        {"all together 2", {5, 5}, 2, 1, 90, {0.5f, 0}, {10, 10}, {10, 1}, {6, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Node::create();
        n->setPosition(c.position);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        n->setContentSize(c.content);
        n->setAnchorPoint(c.anchor);
        expectPoint(n->getNodeToParentTransform().transformPoint(c.local), c.expected.x, c.expected.y);
        // The transform and its inverse agree.
        expectPoint(n->convertToNodeSpace(n->convertToWorldSpace(c.local)), c.local.x, c.local.y);
    }
    AutoreleasePool::getInstance()->clear();
}

TEST_F(NodeTest, AccessorsAndWorldTransform) {
    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    root->setPosition(100, 0);
    root->setScale(2.0f);
    child->setPosition(Vec2(10, 10));
    child->setPositionX(5);
    EXPECT_EQ(child->getPosition(), Vec2(5, 10));
    float x = 0, y = 0;
    child->getPosition(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 10);
    // Traced: (1,1) in child becomes (6,11) in root. Root then scales by 2 and adds 100 in x,
    // giving (112,22).
    expectPoint(child->convertToWorldSpace(Vec2(1, 1)), 100 + 2 * 6, 2 * 11);
    EXPECT_EQ(root->getScale(), 2.0f);
    root->setScaleY(-1.0f);
    EXPECT_EQ(root->getScaleX(), 2.0f);
    EXPECT_EQ(root->getScaleY(), -1.0f);

    child->setContentSize(Size(10, 20));
    child->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    EXPECT_EQ(child->getAnchorPointInPoints(), Vec2(5, 10));
    // With the middle anchor the box starts at position minus anchor in points, (5,10) - (5,10) =
    // (0,0).
    EXPECT_EQ(child->getBoundingBox(), Rect(0, 0, 10, 20));

    child->setColor(Color3B(1, 2, 3));
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(1, 2, 3));
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    AutoreleasePool::getInstance()->clear();
}

TEST_F(NodeTest, VisitDrawsInZOrderAndSkipsInvisible) {
    std::vector<std::string> log;
    Recorder* root = Recorder::create("root", &log);
    Recorder* front = Recorder::create("front", &log);
    Recorder* back = Recorder::create("back", &log);
    Recorder* first = Recorder::create("first", &log);
    Recorder* second = Recorder::create("second", &log);
    Recorder* hidden = Recorder::create("hidden", &log);
    Recorder* grandchild = Recorder::create("grandchild", &log);
    root->addChild(front, 5);
    root->addChild(first, 0);
    root->addChild(back, -1);
    root->addChild(second, 0);
    root->addChild(hidden, 1);
    hidden->addChild(grandchild);
    hidden->setVisible(false);
    front->setPosition(10, 0);

    int token = 0;
    auto* renderer = reinterpret_cast<Renderer*>(&token);  // never dereferenced by the walk
    const Mat4 projection = Mat4::createScale(2, 2, 1);
    // Negative z draws before the parent and the rest after, in ascending z, with equal z kept in
    // order of addition. The hidden subtree, grandchild included, is skipped.
    root->visit(renderer, projection, 0);
    EXPECT_EQ(
        log, (std::vector<std::string>{"draw back", "draw root", "draw first", "draw second", "draw front"}));
    EXPECT_EQ(front->lastRenderer, renderer);
    // front's transform is the projection times its position, so (10,0) scaled by 2 gives (20,0).
    expectPoint(front->lastTransform.transformPoint(Vec2(0, 0)), 20, 0);

    log.clear();
    // Raising first to 10 moves it after front on the next walk.
    first->setLocalZOrder(10);
    root->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(
        log, (std::vector<std::string>{"draw back", "draw root", "draw second", "draw front", "draw first"}));
    AutoreleasePool::getInstance()->clear();
}

TEST_F(NodeTest, EnterAndExitFollowTheRunningScene) {
    std::vector<std::string> log;
    Scene* scene = Scene::create();
    Recorder* a = Recorder::create("a", &log);
    Recorder* b = Recorder::create("b", &log);
    a->addChild(b);
    scene->addChild(a);
    EXPECT_FALSE(a->isRunning());
    // Running the scene enters a and then its child b.
    Director::getInstance()->runWithScene(scene);
    EXPECT_TRUE(scene->isRunning());
    EXPECT_TRUE(b->isRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter b"}));

    log.clear();
    Recorder* late = Recorder::create("late", &log);
    b->addChild(late);  // added to a running node: enters at once
    EXPECT_TRUE(late->isRunning());
    a->removeFromParent();
    // Removing a running subtree sends exit to a, then b, then late, in tree order, and each ends
    // up not running.
    EXPECT_EQ(log, (std::vector<std::string>{"enter late", "exit a", "exit b", "exit late"}));
    EXPECT_FALSE(late->isRunning());
    AutoreleasePool::getInstance()->clear();
}

TEST_F(NodeTest, ScheduleUpdateWaitsForTheNodeToRun) {
    // Counts update calls. It is made with new, so it starts with one reference that the test
    // owns.
    struct Ticker : Node {
        void update(float) override { ++ticks; }
        int ticks = 0;
    };
    auto* t = new Ticker();
    t->scheduleUpdate();
    Director* director = Director::getInstance();
    director->mainLoop(0.1f);
    // Scheduling before the node runs produces no ticks.
    EXPECT_EQ(t->ticks, 0);
    Scene* scene = Scene::create();
    scene->addChild(t);
    director->runWithScene(scene);
    director->mainLoop(0.1f);
    EXPECT_EQ(t->ticks, 1);
    t->removeFromParentAndCleanup(false);  // leaves: paused, still scheduled
    director->mainLoop(0.1f);
    EXPECT_EQ(t->ticks, 1);
    // Adding the node back to the running scene resumes its update.
    scene->addChild(t);
    director->mainLoop(0.1f);
    EXPECT_EQ(t->ticks, 2);
    t->removeFromParent();  // with cleanup: unscheduled
    scene->addChild(t);
    director->mainLoop(0.1f);
    EXPECT_EQ(t->ticks, 2);
    // The test's own reference goes, leaving only the scene's reference.
    t->release();  // the scene still holds it
    EXPECT_EQ(t->getReferenceCount(), 1u);
}
