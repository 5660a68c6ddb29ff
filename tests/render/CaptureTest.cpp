// Screen capture: drawn frames read back, saved on the task pool, answered on the main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

#include "2d/DrawNode.h"
#include "2d/Scene.h"
#include "RenderTestSupport.h"
#include "ScreenCapture.h"
#include "base/AsyncTaskPool.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "platform/Image.h"

using namespace cocos2d;

namespace {

// One call of the capture callback: its success flag and the path it reported.
struct Answer {
    bool succeed;
    std::string path;
};

class CaptureTest : public ::testing::Test {
protected:
    // Relative file names are saved under the writable path, so it is redirected to the test's
    // folder and restored in TearDown.
    void SetUp() override {
        _oldWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(_folder.dir());
        // The window shows black with a 99 x 50 area at (10, 20): its top row white, the rest red, and a
        // green pixel at its bottom-left corner.
        Scene* scene = Scene::create();
        DrawNode* drawing = DrawNode::create();
        // The red area spans 10..109 by 20..70, 99 x 50 pixels. The white rectangle covers its top
        // row, 69, and the green one covers its corner pixel (10, 20).
        drawing->drawSolidRect(Vec2(10, 20), Vec2(109, 70), Color4F(1, 0, 0, 1));
        drawing->drawSolidRect(Vec2(10, 69), Vec2(109, 70), Color4F(1, 1, 1, 1));
        drawing->drawSolidRect(Vec2(10, 20), Vec2(11, 21), Color4F(0, 1, 0, 1));
        scene->addChild(drawing);
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        // Let any capture still under way finish before the next test.
        render_test::runFramesUntil([] { return g_captureListener == nullptr && !g_capturing; });
        FileUtils::getInstance()->setWritablePath(_oldWritable);
        render_test::resetDirector();
    }
    CaptureCallback recordInto(std::vector<Answer>* answers) {
        // The callback pushes into the test's own vector, so the test can count both the answers
        // and their order.
        return [answers](bool succeed, const std::string& path) { answers->push_back({succeed, path}); };
    }
    render_test::TempFolder _folder;
    std::string _oldWritable;
};

}  // namespace

TEST_F(CaptureTest, CapturesTheAreaUprightWithTheRightSizeAndOrigin) {
    std::vector<Answer> answers;
    // A 99.5 x 50.5 area produces a 99 x 50 image, as the size checks below show.
    captureScreenArea(recordInto(&answers), "shot.png", Rect(10, 20, 99.5f, 50.5f));
    // The request only installs a listener; the read-back and the answer come on later frames.
    EXPECT_NE(g_captureListener, nullptr);
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(render_test::runFramesUntil([&] { return !answers.empty(); }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].succeed);
    EXPECT_EQ(answers[0].path, _folder.dir() + "shot.png");  // the writable path followed by the name
    EXPECT_FALSE(g_capturing);
    EXPECT_EQ(g_captureListener, nullptr);

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(answers[0].path));
    EXPECT_EQ(image->getWidth(), 99);
    EXPECT_EQ(image->getHeight(), 50);
    // Image row 0 is frame-buffer row 69 and row 49 is row 20, so the read-back is flipped
    // upright.
    EXPECT_TRUE(render_test::pixelNear(image, 50, 0, {255, 255, 255, 255}, 0));  // first row: the top
    EXPECT_TRUE(render_test::pixelNear(image, 50, 1, {255, 0, 0, 255}, 0));
    EXPECT_TRUE(render_test::pixelNear(image, 0, 49, {0, 255, 0, 255}, 0));  // frame-buffer pixel (10, 20)
    EXPECT_TRUE(render_test::pixelNear(image, 1, 49, {255, 0, 0, 255}, 0));
    EXPECT_TRUE(render_test::pixelNear(image, 98, 49, {255, 0, 0, 255}, 0));
    image->release();
}

TEST_F(CaptureTest, SecondRequestOfAFrameIsDroppedAndAbsoluteNamesStay) {
    std::vector<Answer> first;
    std::vector<Answer> second;
    const std::string absolute = _folder.dir() + "absolute.jpg";
    captureScreenArea(recordInto(&first), absolute, Rect(0, 0, 16, 16));
    // A second request in the same frame is never answered, and no file is written for it.
    captureScreenArea(recordInto(&second), "dropped.png", Rect(0, 0, 16, 16));
    ASSERT_TRUE(render_test::runFramesUntil([&] { return !first.empty(); }));
    // Five more frames show that the dropped request stays unanswered, not merely late.
    for (int i = 0; i < 5; ++i) Director::getInstance()->mainLoop(1.0f / 60.0f);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].succeed);
    EXPECT_EQ(first[0].path, absolute);
    EXPECT_TRUE(second.empty());
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(_folder.dir() + "dropped.png"));
}

TEST_F(CaptureTest, ARequestWhoseReadBackComesDuringASaveIsAnsweredFalseAtOnce) {
    // Hold the pool's worker so that the first capture's save stays under way.
    std::atomic<bool> release{false};
    // Occupies the pool's worker so the first capture's save cannot start. The deadline ends the
    // task after five seconds even if release is never set.
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_IO, nullptr, nullptr, [&release] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!release.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::vector<Answer> first;
    std::vector<Answer> second;
    captureScreenArea(recordInto(&first), "first.png", Rect(0, 0, 32, 32));
    // Waits until the first capture has read its pixels and begun saving.
    ASSERT_TRUE(render_test::runFramesUntil([&] { return g_capturing; }));
    captureScreenArea(recordInto(&second), "second.png", Rect(0, 0, 32, 32));
    const bool answered = render_test::runFramesUntil([&] { return !second.empty(); });
    // The worker is released before the ASSERT, so a failed wait cannot leave it blocked.
    release.store(true);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(second[0].succeed);
    EXPECT_EQ(second[0].path, "second.png");  // the name as given
    EXPECT_TRUE(first.empty());
    // The first capture goes on and completes normally.
    ASSERT_TRUE(render_test::runFramesUntil([&] { return !first.empty(); }));
    EXPECT_TRUE(first[0].succeed);
    EXPECT_EQ(first[0].path, _folder.dir() + "first.png");
    EXPECT_FALSE(g_capturing);
}

TEST_F(CaptureTest, BadAreasAreRefusedWithFalse) {
    struct Case {
        const char* name;
        Rect rect;
    } cases[] = {
        {"negative width", Rect(0, 0, -1, 10)},
        {"negative height", Rect(0, 0, 10, -5)},
        {"huge", Rect(0, 0, 100000, 100000)},
        {"overflowing product", Rect(0, 0, 3.0e9f, 3.0e9f)},
        {"not a number", Rect(std::nanf(""), 0, 10, 10)},
        {"infinite", Rect(0, 0, INFINITY, 10)},
    };
    for (const Case& c : cases) {
        std::vector<Answer> answers;
        // Each bad area is answered false with the name as given, and no save starts.
        captureScreenArea(recordInto(&answers), "bad.png", c.rect);
        ASSERT_TRUE(render_test::runFramesUntil([&] { return !answers.empty(); })) << c.name;
        EXPECT_FALSE(answers[0].succeed) << c.name;
        EXPECT_EQ(answers[0].path, "bad.png") << c.name;
        EXPECT_FALSE(g_capturing) << c.name;
    }
    // No pixels at all: read as nothing; the engine refuses to save an empty picture.
    std::vector<Answer> answers;
    // A zero-size area passes the checks and reaches the save: its answer carries the full path
    // but reports false, and no file appears.
    captureScreenArea(recordInto(&answers), "empty.png", Rect(0, 0, 0, 0));
    ASSERT_TRUE(render_test::runFramesUntil([&] { return !answers.empty(); }));
    EXPECT_FALSE(answers[0].succeed);
    EXPECT_EQ(answers[0].path, _folder.dir() + "empty.png");
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(_folder.dir() + "empty.png"));
}
