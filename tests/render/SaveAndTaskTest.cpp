// Render-texture saves and the task pool: files written for real, completions on the main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2d/DrawNode.h"
#include "2d/RenderTexture.h"
#include "RenderTestSupport.h"
#include "base/AsyncTaskPool.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"

using namespace cocos2d;

namespace {

using SaveAndTaskTest = render_test::WritableFolderTest;

// A 6x4 target is cleared to blue at half alpha and the red rectangle covers y 2 to 4, the upper
// half with y pointing up, so the saved file's top rows are red. The render flushes the drawing,
// and the target is returned without an extra reference.
RenderTexture* drawnTarget() {
    RenderTexture* target = RenderTexture::create(6, 4);
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(0, 2), Vec2(6, 4), Color4F(1.0f, 0.0f, 0.0f, 1.0f));  // upper half red
    target->beginWithClear(0.0f, 0.0f, 1.0f, 0.5f);
    node->visit();
    target->end();
    Director::getInstance()->getRenderer()->render();
    return target;
}

}  // namespace

TEST_F(SaveAndTaskTest, SaveWritesUnderTheWritablePathAndCallsBackOnALaterFrame) {
    RenderTexture* target = drawnTarget();
    target->retain();  // kept past the frames run below
    std::vector<std::string> saved;
    const std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = false;
    // A relative name is resolved under the writable path, which WritableFolderTest has pointed at
    // _folder.
    ASSERT_TRUE(target->saveToFile("shot.png", true, [&](RenderTexture* rt, const std::string& path) {
        EXPECT_EQ(rt, target);
        onMainThread = std::this_thread::get_id() == mainThread;
        saved.push_back(path);
        EXPECT_TRUE(FileUtils::getInstance()->isFileExist(path));  // written before the call
    }));
    // An absolute path is used as given, and false asks for a file without alpha, checked below.
    ASSERT_TRUE(target->saveToFile(_folder.dir() + "absolute.png", false,
                                   [&](RenderTexture*, const std::string& p) { saved.push_back(p); }));
    EXPECT_TRUE(saved.empty());                  // nothing happens before the next render
    EXPECT_EQ(target->getReferenceCount(), 4u);  // the pool's, ours and one per queued save
    // Saves finish on later frames, so frames must be driven until both callbacks have run.
    ASSERT_TRUE(render_test::runFramesUntil([&] { return saved.size() == 2; }));
    EXPECT_TRUE(onMainThread);
    // Callbacks run in the order the saves were queued.
    EXPECT_EQ(saved[0], _folder.dir() + "shot.png");
    EXPECT_EQ(saved[1], _folder.dir() + "absolute.png");

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(saved[0]));
    EXPECT_EQ(image->getWidth(), 6);
    EXPECT_EQ(image->getHeight(), 4);
    // pixelNear counts y from the top, so row 0 is the red half and row 3 the cleared half.
    EXPECT_TRUE(render_test::pixelNear(image, 0, 0, {255, 0, 0, 255}, 1));  // top row: red
    // The clear alpha of 0.5 is stored as about 128, hence the tolerance of 1.
    EXPECT_TRUE(render_test::pixelNear(image, 5, 3, {0, 0, 255, 128}, 1));  // bottom row: the clear colour
    ASSERT_TRUE(image->initWithImageFile(saved[1]));
    // Without alpha the cleared pixels read back fully opaque.
    EXPECT_TRUE(render_test::pixelNear(image, 5, 3, {0, 0, 255, 255}, 1));  // RGB only: opaque
    image->release();

    // An unsupported extension is refused at once, so no callback is needed.
    EXPECT_FALSE(target->saveToFile("shot.gif", true, nullptr));

    // A write that fails calls nothing, and the callback and the queued references still go.
    auto token = std::make_shared<int>(0);
    bool called = false;
    ASSERT_TRUE(target->saveToFile("no/such/folder/shot.png", true,
                                   [&called, token](RenderTexture*, const std::string&) { called = true; }));
    // One count is the local token and one is the copy inside the queued callback.
    EXPECT_EQ(token.use_count(), 2);
    // A single frame is enough for the failing write to be processed.
    Director::getInstance()->mainLoop(1.0f / 60.0f);
    EXPECT_FALSE(called);
    // The callback, and with it its token copy, was destroyed without being called.
    EXPECT_EQ(token.use_count(), 1);
    // Only the retain taken at the start remains, so the release below frees the target.
    EXPECT_EQ(target->getReferenceCount(), 1u);
    target->release();
}

TEST_F(SaveAndTaskTest, TaskPoolRunsTasksInOrderOffTheMainThreadWithCompletionsOnIt) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> ran{0};
    std::vector<int> completed;
    bool tasksOffMain = true;
    bool completionsOnMain = true;
    std::vector<int> values = {1, 2, 3};
    // value lives in the vector until the test ends, so the pointer passed as the task parameter
    // stays valid until its completion reads it.
    for (int& value : values) {
        AsyncTaskPool::getInstance()->enqueue(
            AsyncTaskPool::TaskType::TASK_IO,
            [&](void* param) {
                completionsOnMain = completionsOnMain && std::this_thread::get_id() == mainThread;
                completed.push_back(*static_cast<int*>(param));
            },
            &value,
            [&, v = value]() {
                tasksOffMain = tasksOffMain && std::this_thread::get_id() != mainThread;
                // Each task expects the one before it to have finished, so tasks of one type must
                // run in the order queued.
                EXPECT_EQ(ran.load(), v - 1);  // in queue order
                ran.store(v);
            });
    }
    // A task that throws still reports back.
    bool thrownCompleted = false;
    // Its completion must still run even though the task throws.
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_OTHER, [&](void*) { thrownCompleted = true; }, nullptr,
        []() { throw std::runtime_error("task failure"); });
    // Out-of-range types and empty tasks are ignored.
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_MAX_TYPE, nullptr, nullptr, [] {});
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_IO, nullptr, nullptr, nullptr);

    // The completions arrive on frames, so frames are driven until all four expected completions
    // are in.
    ASSERT_TRUE(render_test::runFramesUntil([&] { return completed.size() == 3 && thrownCompleted; }));
    EXPECT_EQ(completed, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(tasksOffMain);
    EXPECT_TRUE(completionsOnMain);
}

TEST_F(SaveAndTaskTest, DestroyingThePoolWaitsForTheRunningTaskAndDropsTheRest) {
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    // The queued tasks hold the token; when the pool drops them, only this reference is left.
    auto token = std::make_shared<int>(0);
    auto waitFor = [](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return condition();
    };
    for (int i = 0; i < 3; ++i) {
        AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_NETWORK, nullptr, nullptr,
                                              [&, i, held = i == 0 ? nullptr : token]() {
                                                  started.fetch_add(1);
                                                  // Task 0 blocks inside the pool until the main
                                                  // thread sets release.
                                                  if (i == 0) waitFor([&] { return release.load(); });
                                              });
    }
    // Once task 0 is running, tasks 1 and 2 wait behind it on the same task type.
    ASSERT_TRUE(waitFor([&] { return started.load() == 1; }));
    // destroyInstance runs on its own thread because it waits for task 0, and the main thread must
    // stay free to release that task.
    std::thread destroyer([] { AsyncTaskPool::destroyInstance(); });
    // Checked before release is set, so the queued tasks must be dropped while task 0 is still
    // running.
    const bool dropped = waitFor([&] { return token.use_count() == 1; });
    release.store(true);
    destroyer.join();
    EXPECT_TRUE(dropped);
    // Only task 0 ever started, so the dropped tasks never ran.
    EXPECT_EQ(started.load(), 1);
}
