// The circular action: positions per update, the step fixed at creation, running through the Director.

#include <gtest/gtest.h>

#include <cmath>

#include "2d/Node.h"
#include "CircleBy.h"
#include "RenderTestSupport.h"
#include "base/Director.h"

using namespace cocos2d;

namespace {

class CircleByTest : public ::testing::Test {
protected:
    void SetUp() override { Director::getInstance()->setAnimationInterval(1.0f / 60.0f); }
    void TearDown() override { render_test::resetDirector(); }
};

// Runs `count` updates of a fresh action on a node; answers the node's position.
Vec2 positionAfter(CirCleBy* action, int count) {
    Node* node = Node::create();
    action->startWithTarget(node);
    for (int i = 0; i < count; ++i) action->update(0.0f);
    return node->getPosition();
}

}  // namespace

TEST_F(CircleByTest, FirstAndSixtiethUpdateAtSixtyFramesASecond) {
    const double step = 6.283185307179586 / 60.0;
    struct Case {
        int updates;
        float radius;
        double x, y;
    } cases[] = {
        {1, 50.0f, 100 + 50 * std::sin(step), 100 + 50 * std::cos(step)},
        {15, 50.0f, 150, 100},
        {60, 50.0f, 100, 150},
        {1, -50.0f, 100 - 50 * std::sin(step), 100 - 50 * std::cos(step)},  // mirrored: below the centre
    };
    for (const Case& c : cases) {
        CirCleBy* action = CirCleBy::create(1.0f, Vec2(100, 100), c.radius);
        ASSERT_NE(action, nullptr);
        const Vec2 p = positionAfter(action, c.updates);
        EXPECT_NEAR(p.x, c.x, 1e-3) << c.updates << " updates, radius " << c.radius;
        EXPECT_NEAR(p.y, c.y, 1e-3) << c.updates << " updates, radius " << c.radius;
    }
}

TEST_F(CircleByTest, StepIsFixedAtCreationAndCountingContinuesAcrossRuns) {
    CirCleBy* early = CirCleBy::create(1.0f, Vec2(0, 0), 10.0f);
    Director::getInstance()->setAnimationInterval(1.0f / 30.0f);  // later actions take bigger steps
    CirCleBy* late = CirCleBy::create(1.0f, Vec2(0, 0), 10.0f);
    EXPECT_NEAR(positionAfter(early, 15).x, 10.0f, 1e-3);  // a quarter turn at 60 steps a turn
    EXPECT_NEAR(positionAfter(late, 15).y, -10.0f, 1e-3);  // half a turn at 30 steps a turn

    // The same object started again continues from where it stopped.
    EXPECT_NEAR(positionAfter(early, 15).y, -10.0f, 1e-3);

    // clone and reverse are the interval action's own: they move nothing.
    Node* node = Node::create();
    node->setPosition(7.0f, 8.0f);
    ActionInterval* copy = early->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<CirCleBy*>(copy), nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
    copy->startWithTarget(node);
    copy->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(7.0f, 8.0f));
}

TEST_F(CircleByTest, OddDurationsAndNoTarget) {
    EXPECT_EQ(CirCleBy::create(-1.0f, Vec2(0, 0), 1.0f), nullptr);
    EXPECT_EQ(CirCleBy::create(std::nanf(""), Vec2(0, 0), 1.0f), nullptr);
    // Duration 0: one update is a whole turn, back on top of the centre.
    CirCleBy* instant = CirCleBy::create(0.0f, Vec2(5, 5), 2.0f);
    ASSERT_NE(instant, nullptr);
    const Vec2 top = positionAfter(instant, 1);
    EXPECT_NEAR(top.x, 5.0f, 1e-4);
    EXPECT_NEAR(top.y, 7.0f, 1e-4);
    CirCleBy* tiny = CirCleBy::create(1e-40f, Vec2(5, 5), 2.0f);  // a step no float holds
    ASSERT_NE(tiny, nullptr);
    EXPECT_NEAR(positionAfter(tiny, 1).y, 7.0f, 1e-4);
    // Without a target an update still counts.
    CirCleBy* loose = CirCleBy::create(1.0f, Vec2(0, 0), 1.0f);
    for (int i = 0; i < 14; ++i) loose->update(0.0f);
    EXPECT_NEAR(positionAfter(loose, 1).x, 1.0f, 1e-4);  // the fifteenth step: a quarter turn
}

TEST_F(CircleByTest, RunsOnANodeOneStepPerFrame) {
    Node* node = Node::create();
    node->setPosition(-500.0f, -500.0f);  // plays no part
    CirCleBy* action = CirCleBy::create(1.0f, Vec2(100, 100), 50.0f);
    node->retain();
    node->onEnter();  // running, so its actions are not paused
    node->runAction(action);
    for (int frame = 0; frame < 60; ++frame) Director::getInstance()->mainLoop(1.0f / 60.0f);
    EXPECT_NEAR(node->getPositionX(), 100.0f, 1e-2);
    EXPECT_NEAR(node->getPositionY(), 150.0f, 1e-2);
    node->onExit();
    node->release();
}
