// The Director's frame: order of its steps, the draw hooks, scenes, the pool, ending and stopping.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "2d/ActionInterval.h"
#include "2d/Scene.h"
#include "TestSupport.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"

using namespace cocos2d;

namespace {

// The fixture uses the shared director. The address of key is the scheduler target for timers, and
// log collects the name of each step in the order it runs.
struct DirectorTest : enginetest::EngineTest {
    Director* director = Director::getInstance();
    std::vector<std::string> log;
    int key = 0;

    // The renderer and hooks are cleared so that a local token pointer and lambdas that capture
    // this fixture do not outlive the test.
    void TearDown() override {
        director->setRenderer(nullptr);
        director->setDrawHooks({});
        EngineTest::TearDown();
    }
};

class DrawingScene : public Scene {
public:
    static DrawingScene* create(std::vector<std::string>* log) {
        auto* s = new DrawingScene();
        s->init();
        s->_log = log;
        s->autorelease();
        return s;
    }
    // Keeps the transform it is given, so the test can check that it is the matrix returned by
    // beginFrame.
    void draw(Renderer*, const Mat4& transform, uint32_t) override {
        _log->push_back("draw");
        lastTransform = transform;
    }
    Mat4 lastTransform;

private:
    std::vector<std::string>* _log = nullptr;
};

class LoggingAction : public ActionInterval {
public:
    static LoggingAction* create(std::vector<std::string>* log) {
        auto* a = new LoggingAction();
        // A 100-second duration keeps the action running for the few frames a test runs, and it
        // logs on each update.
        a->initWithDuration(100.0f);
        a->_log = log;
        a->autorelease();
        return a;
    }
    void update(float) override { _log->push_back("action"); }

private:
    std::vector<std::string>* _log = nullptr;
};

}  // namespace

TEST_F(DirectorTest, DefaultsAndInterval) {
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
    director->setAnimationInterval(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30.0f);
    // Zero, negative and NaN intervals are ignored, so the interval stays 1/30. It is set back to
    // 1/60 afterwards because the director is shared.
    director->setAnimationInterval(0.0f);
    director->setAnimationInterval(-1.0f);
    director->setAnimationInterval(std::nanf(""));
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30.0f);
    director->setAnimationInterval(1.0f / 60.0f);
    EXPECT_NE(director->getScheduler(), nullptr);
    EXPECT_NE(director->getActionManager(), nullptr);
    EXPECT_NE(director->getEventDispatcher(), nullptr);
    director->setVisibleSize(Size(800, 450));
    EXPECT_EQ(director->getWinSize(), Size(800, 450));
    // A newly created scene takes the visible size as its content size.
    EXPECT_EQ(Scene::create()->getContentSize(), Size(800, 450));
}

TEST_F(DirectorTest, FrameStepsRunInOrder) {
    DrawingScene* scene = DrawingScene::create(&log);
    director->runWithScene(scene);
    EXPECT_EQ(director->getRunningScene(), scene);
    Node* actor = Node::create();
    scene->addChild(actor);
    actor->runAction(LoggingAction::create(&log));
    director->getScheduler()->schedule([&](float) { log.push_back("timer"); }, &key, 0.0f, false, "t");
    director->getScheduler()->performFunctionInCocosThread([&] { log.push_back("queued"); });
    director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [&](EventCustom*) { log.push_back("after draw"); });
    int token = 0;
    // The address of a local int stands in as the renderer here. With it non-null the frame runs
    // begin, draw and render; with null those steps are absent from the log.
    director->setRenderer(reinterpret_cast<Renderer*>(&token));
    Director::DrawHooks hooks;
    hooks.beginFrame = [&] {
        log.push_back("begin");
        return Mat4::createScale(2, 2, 1);
    };
    hooks.render = [&] { log.push_back("render"); };
    hooks.endFrame = [&] { log.push_back("end"); };
    director->setDrawHooks(hooks);

    // One frame runs timers, then queued functions, then actions, then beginFrame, scene draw,
    // render, the after-draw event and endFrame. The dt passed in becomes the delta time and the
    // frame counter becomes 1.
    director->mainLoop(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "queued", "action", "begin", "draw", "render",
                                             "after draw", "end"}));
    EXPECT_EQ(scene->lastTransform, Mat4::createScale(2, 2, 1));
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.016f);

    // Without a renderer nothing is drawn, but the after-draw event still fires.
    log.clear();
    director->setRenderer(nullptr);
    director->mainLoop(0.016f);
    // "queued" is gone because a queued function runs only once. The timer and the action run
    // again, and endFrame still runs without a renderer.
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "action", "after draw", "end"}));
}

TEST_F(DirectorTest, PoolIsDrainedAtTheEndOfEachFrame) {
    Node* n = Node::create();
    n->retain();
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(n));
    director->mainLoop(0.016f);
    EXPECT_FALSE(AutoreleasePool::getInstance()->contains(n));
    // After the drain, the test's own retain is the only reference left.
    EXPECT_EQ(n->getReferenceCount(), 1u);
    n->release();
}

TEST_F(DirectorTest, ReplaceSceneTakesEffectAtTheNextFrame) {
    Scene* first = Scene::create();
    director->runWithScene(first);
    director->mainLoop(0.016f);  // drains the pool: the director's reference keeps `first`
    EXPECT_EQ(first->getReferenceCount(), 1u);
    Scene* second = Scene::create();
    // The retain keeps first alive so it can be inspected after the director releases it when it
    // takes second.
    first->retain();
    director->replaceScene(second);
    EXPECT_EQ(director->getRunningScene(), first);
    director->mainLoop(0.016f);
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();

    // Null scenes are ignored. A second runWithScene behaves like replaceScene: the running scene
    // changes at the next frame, not at once.
    director->runWithScene(nullptr);
    director->replaceScene(nullptr);
    director->runWithScene(Scene::create());  // a scene runs already: acts as replaceScene
    EXPECT_EQ(director->getRunningScene(), second);
    director->mainLoop(0.016f);
    EXPECT_NE(director->getRunningScene(), second);
}

TEST_F(DirectorTest, EndAndStopAnimation) {
    int ticks = 0;
    director->getScheduler()->schedule([&](float) { ++ticks; }, &key, 0.0f, false, "t");
    director->stopAnimation();
    EXPECT_FALSE(director->isAnimating());
    // This autoreleased node shows that the pool is drained even while timers are stopped.
    Node::create();
    director->mainLoop(0.016f);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(AutoreleasePool::getInstance()->size(), 0u);  // still drained
    director->startAnimation();
    director->mainLoop(0.016f);
    EXPECT_EQ(ticks, 1);

    director->end();
    EXPECT_TRUE(director->isEnding());
    director->mainLoop(0.016f);
    EXPECT_EQ(ticks, 1);
    // reset clears the ending state and removes scheduled timers such as "t".
    director->reset();
    EXPECT_FALSE(director->isEnding());
    EXPECT_FALSE(director->getScheduler()->isScheduled("t", &key));
}

TEST_F(DirectorTest, MeasuredFramesUseTheClock) {
    std::vector<float> dts;
    director->getScheduler()->schedulePerFrame([&](float dt) { dts.push_back(dt); }, &key, 0, false);
    // Without a dt the frame measures time. The first frame uses one animation interval, and the
    // second covers the 20 ms sleep, so it must be at least 0.015.
    director->mainLoop();                                        // first frame: one animation interval
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // lets measurable time pass
    director->mainLoop();
    ASSERT_EQ(dts.size(), 2u);
    EXPECT_FLOAT_EQ(dts[0], director->getAnimationInterval());
    EXPECT_GE(dts[1], 0.015f);
    EXPECT_LE(dts[1], 1.0f);
}

TEST_F(DirectorTest, WorkerHandsItsReferenceBackToTheMainThread) {
    // The pattern of the program's background work: the main thread takes a reference for the worker,
    // the worker finishes and queues the release, and a later frame gives the reference up.
    struct Job : Ref {
        explicit Job(std::atomic<bool>* gone) : gone(gone) {}
        ~Job() override { *gone = true; }
        std::atomic<bool>* gone;
    };
    std::atomic<bool> gone{false};
    std::atomic<bool> releasedOffMain{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    // There are two references: the pool's, dropped by the next frame's drain, and the worker's,
    // released by the queued function. The destructor sets gone only after both are gone.
    auto* job = new Job(&gone);
    job->autorelease();
    job->retain();  // the worker's reference
    // The worker only queues the release. It runs inside mainLoop, and releasedOffMain records it
    // if it ran on any other thread.
    std::thread worker([job, &releasedOffMain, mainThread] {
        Director::getInstance()->getScheduler()->performFunctionInCocosThread(
            [job, &releasedOffMain, mainThread] {
                if (std::this_thread::get_id() != mainThread) releasedOffMain = true;
                job->release();
            });
    });
    const bool done =
        enginetest::waitUntil([&] { return gone.load(); }, 10.0, [&] { director->mainLoop(0.016f); });
    // The worker is joined before the checks, so its lambda is finished whatever waitUntil
    // returned.
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_FALSE(releasedOffMain.load());
}
