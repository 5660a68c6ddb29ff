// The renderer's queues: global order, groups, commands queued while rendering.

#include <gtest/gtest.h>

#include <string>

#include "2d/Node.h"
#include "RenderTestSupport.h"
#include "base/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"

using namespace cocos2d;

// Expected order: 5 (order -1), then 1 and 4 (order 0, in the order queued), then the group at
// order 1 running 3 (-100) before 2 (100), and last 0 (order 5).
TEST(RendererTest, RunsCommandsByGlobalOrderKeepingGroupsTogether) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);
    std::string trace;
    // The renderer keeps pointers to these commands, so they must live until render() has run
    // them.
    CustomCommand commands[6];
    auto add = [&](int index, float order) {
        commands[index].init(order);
        // index is captured by value, so each command appends its own digit even though the lambda
        // outlives this call of add.
        commands[index].func = [&trace, index]() { trace += std::to_string(index); };
        renderer->addCommand(&commands[index]);
    };
    add(0, 5.0f);
    add(1, 0.0f);
    renderer->pushGroup(1.0f);
    add(2, 100.0f);  // sorted inside the group only
    add(3, -100.0f);
    renderer->popGroup();
    renderer->popGroup();  // unbalanced: ignored
    add(4, 0.0f);          // same order as 1: stays after it
    add(5, -1.0f);
    // The group counts as one queued entry beside the six commands.
    EXPECT_EQ(renderer->getQueuedCommandCount(), 7u);  // six and the group
    renderer->render();
    EXPECT_EQ(trace,
              "5143"
              "2"
              "0");
    EXPECT_EQ(renderer->getQueuedCommandCount(), 0u);
    // The queue was emptied by the first render, so the trace stays as it was.
    renderer->render();  // nothing left to run
    EXPECT_EQ(trace, "514320");
}

// The command queued from inside first's func runs in the same pass, and the nested render() call
// neither runs it early nor twice.
TEST(RendererTest, CommandsQueuedWhileRenderingRunInTheSamePassAndNestedRenderIsIgnored) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    std::string trace;
    CustomCommand late;
    late.func = [&trace]() { trace += "late"; };
    CustomCommand first;
    first.func = [&]() {
        trace += "first,";
        renderer->addCommand(&late);
        renderer->render();  // ignored: already rendering
    };
    renderer->addCommand(&first);
    renderer->render();
    EXPECT_EQ(trace, "first,late");
}

TEST(RendererTest, RendererKeepsObjectsAliveUntilRendered) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    Node* node = Node::create();
    const unsigned int before = node->getReferenceCount();
    // The renderer holds one extra reference until the next render() drops it.
    renderer->retainUntilRendered(node);
    EXPECT_EQ(node->getReferenceCount(), before + 1);
    renderer->render();
    EXPECT_EQ(node->getReferenceCount(), before);
}
