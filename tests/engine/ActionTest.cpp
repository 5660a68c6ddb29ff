// Interval actions and the action manager: stepping, finishing, removal while stepping, retention.
#include <string>
#include <vector>

#include "2d/ActionInterval.h"
#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "TestSupport.h"
#include "base/AutoreleasePool.h"

using namespace cocos2d;

namespace {

// Records every update's progress; optionally runs a hook on each update.
class Probe : public ActionInterval {
public:
    // The progress pointer may be null, and then updates are not recorded. The vector must outlive
    // every update of the probe. autorelease hands the first reference to the pool, so a probe
    // that nothing else retains goes when the pool is cleared.
    static Probe* create(float duration, std::vector<float>* progress = nullptr) {
        auto* p = new Probe();
        p->initWithDuration(duration);
        p->_progress = progress;
        p->autorelease();
        return p;
    }
    // The progress value is recorded before the hook runs. An action that removes itself from its
    // hook still shows one entry, as aProgress does in the removal test.
    void update(float t) override {
        if (_progress) _progress->push_back(t);
        if (onUpdate) onUpdate();
    }
    // Counts each stop before passing it on, so tests can check that the manager stopped an action
    // exactly once.
    void stop() override {
        ++stops;
        ActionInterval::stop();
    }
    std::function<void()> onUpdate;
    int stops = 0;

private:
    std::vector<float>* _progress = nullptr;
};

// Each test gets a new manager and a node that the fixture retains. The pool is cleared right
// after, so the fixture's reference is the node's only one; that is why a running action makes it
// 2 and a finished one brings it back to 1.
struct ActionTest : enginetest::EngineTest {
    void SetUp() override {
        EngineTest::SetUp();
        manager = new ActionManager();
        node = Node::create();
        node->retain();
        AutoreleasePool::getInstance()->clear();
    }
    // TearDown clears the pool after releasing the manager and node, so every probe that
    // Probe::create autoreleased during the test is freed here and not left for the next test.
    void TearDown() override {
        manager->release();
        node->release();
        AutoreleasePool::getInstance()->clear();
        EngineTest::TearDown();
    }
    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

}  // namespace

// Progress is 0 on the first step whatever dt is. After that each step adds dt/duration: with
// duration 0.5 and steps 0.1, 0.25, 0.25 it goes 0, 0.5, 1.0 and is done. A larger step is clamped
// to 1, zero duration gives 1 at once, and a negative dt leaves progress where it was.
TEST_F(ActionTest, IntervalProgressTable) {
    struct Case {
        const char* name;
        float duration;
        std::vector<float> dts;
        std::vector<float> progress;
        bool done;
    };
    const Case cases[] = {
        {"first step only starts the clock", 1.0f, {0.5f, 0.25f, 0.25f}, {0.0f, 0.25f, 0.5f}, false},
        {"reaches the end", 0.5f, {0.1f, 0.25f, 0.25f}, {0.0f, 0.5f, 1.0f}, true},
        {"overshoot is clamped", 0.5f, {0.0f, 2.0f}, {0.0f, 1.0f}, true},
        {"zero duration finishes at once", 0.0f, {0.1f}, {1.0f}, true},
        {"negative dt does not move", 1.0f, {0.0f, -5.0f, 0.5f}, {0.0f, 0.0f, 0.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> progress;
        Probe* p = Probe::create(c.duration, &progress);
        p->startWithTarget(node);
        for (float dt : c.dts) p->step(dt);
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(p->isDone(), c.done);
    }
}

TEST_F(ActionTest, InitCloneAndReverse) {
    Probe* p = Probe::create(2.0f);
    // Negative and NaN durations are refused and the duration set by create stays 2.0.
    EXPECT_FALSE(p->initWithDuration(-1.0f));
    EXPECT_FALSE(p->initWithDuration(std::nanf("")));
    EXPECT_EQ(p->getDuration(), 2.0f);
    p->setTag(4);
    // The clone keeps the duration but has no target, and it is already in the pool, so the test
    // does not release it.
    ActionInterval* copy = p->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 2.0f);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(copy));
    EXPECT_EQ(p->reverse()->getDuration(), 2.0f);
    EXPECT_FALSE(p->description().empty());
}

TEST_F(ActionTest, ManagerStepsRemovesFinishedAndReleases) {
    std::vector<float> progress;
    Probe* p = Probe::create(0.5f, &progress);
    p->setTag(9);
    manager->addAction(p, node, false);
    EXPECT_EQ(p->getTarget(), node);
    EXPECT_EQ(manager->getActionByTag(9, node), p);
    EXPECT_EQ(node->getReferenceCount(), 2u);  // the manager holds the target
    // This extra reference keeps p alive after the manager drops it, so its fields can still be
    // read below; release at the end balances it.
    p->retain();
    manager->addAction(p, node, false);  // running already: refused
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1u);

    // With duration 0.5 the steps give 0, 0.5 and 1.0. The fourth update finds no action, because
    // the finished one was stopped once, lost its target and was removed.
    for (int i = 0; i < 4; ++i) manager->update(0.25f);
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(p->stops, 1);
    EXPECT_EQ(p->getTarget(), nullptr);
    EXPECT_EQ(p->getOriginalTarget(), node);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    p->release();
}

TEST_F(ActionTest, PausedTargetsWait) {
    std::vector<float> progress;
    // The third argument adds the action paused, so it is not stepped until resumeTarget.
    manager->addAction(Probe::create(1.0f, &progress), node, true);
    manager->update(0.1f);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(manager->isTargetPaused(node));
    manager->resumeTarget(node);
    manager->update(0.1f);
    EXPECT_EQ(progress.size(), 1u);
}

TEST_F(ActionTest, ActionsMayRemoveActionsAndNodesWhileStepping) {
    Node* other = Node::create();
    other->retain();
    std::vector<float> aProgress, bProgress, cProgress;
    Probe* a = Probe::create(10.0f, &aProgress);
    Probe* b = Probe::create(10.0f, &bProgress);
    Probe* c = Probe::create(10.0f, &cProgress);
    manager->addAction(a, node, false);
    manager->addAction(b, node, false);
    manager->addAction(c, other, false);
    // On its first update `a` removes `b` (not stepped yet), itself, every action of `other`, and
    // adds a new action, which waits for the next update.
    std::vector<float> dProgress;
    // b is removed before it is stepped, so it records nothing but is still stopped once. c goes
    // with removeAllActionsFromTarget, and the action added during the update is first stepped on
    // the next update.
    a->onUpdate = [&] {
        manager->removeAction(b);
        manager->removeAction(a);
        manager->removeAllActionsFromTarget(other);
        manager->addAction(Probe::create(10.0f, &dProgress), other, false);
    };
    manager->update(0.1f);
    EXPECT_EQ(aProgress.size(), 1u);
    EXPECT_TRUE(bProgress.empty());
    EXPECT_TRUE(cProgress.empty());
    EXPECT_TRUE(dProgress.empty());
    EXPECT_EQ(b->stops, 1);
    manager->update(0.1f);
    EXPECT_EQ(dProgress.size(), 1u);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 1u);

    // An action that drops the last outside reference of its own target: the node lives until the
    // manager lets go of it.
    Node* doomed = Node::create();
    // After the pool is cleared, the test's retain is doomed's only outside reference. The hook
    // releases it and then removes the actions through getOriginalTarget, which still points to
    // the node while the manager holds it.
    doomed->retain();
    AutoreleasePool::getInstance()->clear();
    Probe* killer = Probe::create(10.0f);
    manager->addAction(killer, doomed, false);
    killer->onUpdate = [&] {
        doomed->release();
        manager->removeAllActionsFromTarget(killer->getOriginalTarget());
    };
    manager->update(0.1f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 1u);
    other->release();
}

TEST_F(ActionTest, NodeRunsActionsThroughTheDirector) {
    std::vector<float> progress;
    Node* n = Node::create();
    Probe* p = Probe::create(0.5f, &progress);
    // The node is in no running scene, so the action is registered but paused and mainLoop does
    // not step it. Once the scene runs, two frames give 0 and 0.5.
    n->runAction(p);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    Director* director = Director::getInstance();
    director->mainLoop(0.25f);
    EXPECT_TRUE(progress.empty());  // not running: paused

    Scene* scene = Scene::create();
    scene->addChild(n);
    director->runWithScene(scene);
    director->mainLoop(0.25f);
    director->mainLoop(0.25f);
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(n->getActionByTag(Action::INVALID_TAG), p);
    n->stopAllActions();
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    Probe* tagged = Probe::create(1.0f);
    tagged->setTag(3);
    n->runAction(tagged);
    n->stopActionByTag(3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(n->runAction(nullptr), nullptr);
}
