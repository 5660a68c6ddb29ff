// The application loop and the window: each test opens its own window, and the loop closes it.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "2d/DrawNode.h"
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"
#include "platform/Image.h"
#include "renderer/GLHeaders.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;

namespace {

/// An application whose launch and background hooks are the test's.
class TestApp : public Application {
public:
    // Run by applicationDidFinishLaunching. When it is empty, launching counts as a success. Its
    // result decides whether run() goes on: returning false makes run() answer 1.
    std::function<bool()> launch;
    // Each hook appends its name in call order, so a test can check both which hooks ran and how
    // often; a normal run records exactly "attrs" then "launch".
    std::vector<std::string> events;

    bool applicationDidFinishLaunching() override {
        events.push_back("launch");
        return launch ? launch() : true;
    }
    void applicationDidEnterBackground() override { events.push_back("background"); }
    void applicationWillEnterForeground() override { events.push_back("foreground"); }
    void initGLContextAttrs() override { events.push_back("attrs"); }
};

// Creates a view through createWithRect, which the first test shows becomes the Director's view.
// The zoom scales the real window, so 40 x 30 at zoom 2.0 opens an 80 x 60 window while the frame
// size stays 40 x 30.
GLViewImpl* openWindow(int w = 64, int h = 48, float zoom = 1.0f) {
    return GLViewImpl::createWithRect("loop test", Rect(0, 0, static_cast<float>(w), static_cast<float>(h)),
                                      zoom);
}

/// Schedules `step(frame)` every frame, counting frames from 1.
void everyFrame(const std::function<void(int)>& step) {
    // Its address is the scheduler's target key. A static keeps that address valid for the whole
    // program, unlike a local that ends when everyFrame returns.
    static int owner;
    // Shared, so the copied lambda keeps one count across calls; the first call passes 1, the
    // third passes 3.
    auto frames = std::make_shared<int>(0);
    // An interval of 0.0 runs the step on every frame, and false leaves it unpaused from the
    // start.
    Director::getInstance()->getScheduler()->schedule([step, frames](float) { step(++*frames); }, &owner,
                                                      0.0f, false, "test-step");
}

class AppLoopTest : public ::testing::Test {
protected:
    // Resets the Director and puts the interval back to 1/60, because one test sets it to 0.02
    // through the application; without this, later tests would pace frames differently.
    void TearDown() override {
        Director::getInstance()->reset();
        Director::getInstance()->setAnimationInterval(1.0f / 60.0f);
    }
};

}  // namespace

TEST_F(AppLoopTest, DirectorDrawsTheRunningSceneEveryFrameBeforeTheAfterDrawEvent) {
    GLViewImpl* view = openWindow(64, 48);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), view);
    EXPECT_EQ(Director::getInstance()->getVisibleSize(), Size(64, 48));
    ASSERT_NE(Director::getInstance()->getRenderer(), nullptr);
    ASSERT_NE(Director::getInstance()->getTextureCache(), nullptr);

    Scene* scene = Scene::create();
    DrawNode* square = DrawNode::create();
    square->drawSolidRect(Vec2(10, 5), Vec2(20, 15), Color4F(0.0f, 1.0f, 0.0f, 1.0f));
    scene->addChild(square);
    Director::getInstance()->runWithScene(scene);

    std::vector<std::vector<unsigned char>> seen;
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [&](EventCustom*) {
            // Two RGBA pixels: bytes 0..3 from (15, 10), which lies inside the square spanning
            // 10..20 by 5..15, and bytes 4..7 from (40, 30), which lies outside it.
            std::vector<unsigned char> pixels(8);
            // With an alignment of 1, each one-pixel read writes exactly its four bytes, with no
            // row padding.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(15, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());      // inside the square
            glReadPixels(40, 30, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data() + 4);  // outside
            seen.push_back(pixels);
        });
    // Each mainLoop call draws one frame and fires one after-draw event, so three calls give three
    // entries.
    for (int frame = 0; frame < 3; ++frame) Director::getInstance()->mainLoop(1.0f / 60.0f);
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& pixels : seen) {
        EXPECT_EQ(pixels[0], 0);
        EXPECT_EQ(pixels[1], 255);
        EXPECT_EQ(pixels[2], 0);
        EXPECT_EQ(pixels[4], 0);  // cleared to black
        EXPECT_EQ(pixels[5], 0);
    }
    // Ending the view detaches both the view and the renderer from the Director, as the next two
    // checks show.
    view->end();
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
    EXPECT_EQ(Director::getInstance()->getRenderer(), nullptr);
    // The after-draw event still reaches the listener, so a fourth entry appears; its pixels are
    // not checked.
    Director::getInstance()->mainLoop(1.0f / 60.0f);  // no window: the frame draws nothing
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(AppLoopTest, RunEndsWhenTheDirectorEndsAndClosesTheWindow) {
    TestApp app;
    // Constructing the application is enough to make it the registered instance.
    EXPECT_EQ(Application::getInstance(), &app);
    GLViewImpl* view = nullptr;
    int frames = 0;
    app.launch = [&] {
        view = openWindow();
        if (view == nullptr) return false;
        // Keeps the view alive after run() ends and closes the window, so it can still be
        // inspected; the matching release is at the end of the test.
        view->retain();
        everyFrame([&](int frame) {
            frames = frame;
            // Ending on the third frame means no further step runs, so frames stays at 3.
            if (frame == 3) Director::getInstance()->end();
        });
        return true;
    };
    EXPECT_EQ(app.run(), 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frames, 3);
    // A run that ends normally sends no background or foreground event.
    EXPECT_EQ(app.events, (std::vector<std::string>{"attrs", "launch"}));
    EXPECT_FALSE(view->isOpenGLReady());
    EXPECT_TRUE(view->windowShouldClose());
    view->release();
}

TEST_F(AppLoopTest, RunEndsWhenTheWindowIsAskedToCloseAndPacesFramesByTheInterval) {
    TestApp app;
    GLViewImpl* view = nullptr;
    int frames = 0;
    app.launch = [&] {
        view = openWindow();
        if (view == nullptr) return false;
        // Set on the application, the interval reaches the Director, as the check after run()
        // confirms.
        app.setAnimationInterval(0.02f);
        everyFrame([&](int frame) {
            frames = frame;
            // Asking the window to close ends run() after this frame, so exactly six steps run.
            if (frame == 6) view->setWindowShouldClose();
        });
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.run(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(frames, 6);
    EXPECT_FLOAT_EQ(Director::getInstance()->getAnimationInterval(), 0.02f);
    // The first frame starts at t and the sixth at t + 5 × 0.02 at the earliest, so the run lasts
    // at least 0.1 s.
    EXPECT_GE(seconds, 5 * 0.02);  // six frames are at least five intervals apart
}

TEST_F(AppLoopTest, FailedLaunchOrNoWindowEndsRunAtOnce) {
    TestApp app;
    app.launch = [] { return false; };
    // A failed launch ends run() with 1 before any frame is drawn.
    EXPECT_EQ(app.run(), 1);
    app.launch = [] { return true; };  // launched, but nobody opened a window
    EXPECT_EQ(app.run(), 1);
}

TEST_F(AppLoopTest, IconifyAndRestoreReachTheApplicationOnce) {
    TestApp app;
    GLViewImpl* view = openWindow();
    ASSERT_NE(view, nullptr);
    // The registered TestApp receives the hooks even though run() was never called. The repeated
    // iconify adds nothing, so there is one "background" and then one "foreground".
    view->onWindowIconified(true);
    view->onWindowIconified(true);  // already in the background
    view->onWindowIconified(false);
    EXPECT_EQ(app.events, (std::vector<std::string>{"background", "foreground"}));
    view->end();
}

TEST_F(AppLoopTest, DroppedFilesAreKeptAndHandedToTheCallback) {
    GLViewImpl* view = openWindow();
    ASSERT_NE(view, nullptr);
    std::vector<std::vector<std::string>> drops;
    view->setDropCallback([&](const std::vector<std::string>& files) { drops.push_back(files); });
    const char* first[] = {"/tmp/a.png", "/tmp/b c.txt"};
    view->onFilesDropped(2, first);
    // Null entries are skipped, so only "/tmp/d" is kept and handed on.
    const char* second[] = {nullptr, "/tmp/d"};
    view->onFilesDropped(2, second);
    // No files means no callback call, which is why only two drops are recorded.
    view->onFilesDropped(0, nullptr);
    // The kept list grows across drops instead of being replaced.
    EXPECT_EQ(view->getDroppedFiles(), (std::vector<std::string>{"/tmp/a.png", "/tmp/b c.txt", "/tmp/d"}));
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[1], (std::vector<std::string>{"/tmp/d"}));
    view->end();
}

TEST_F(AppLoopTest, ZoomSizeAndPositionReachTheWindow) {
    GLViewImpl* view = openWindow(40, 30, 2.0f);
    ASSERT_NE(view, nullptr);
    auto windowSize = [&] {
        int w = 0;
        int h = 0;
        // glfwGetWindowSize reports the real window, which includes the zoom, unlike getFrameSize.
        glfwGetWindowSize(view->getWindow(), &w, &h);
        return std::make_pair(w, h);
    };
    // The window system applies changes asynchronously: wait for them with a deadline.
    auto becomes = [&](std::pair<int, int> expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (windowSize() != expected && std::chrono::steady_clock::now() < deadline)
            glfwWaitEventsTimeout(0.01);
        return windowSize() == expected;
    };
    EXPECT_TRUE(becomes({80, 60}));
    EXPECT_EQ(view->getFrameSize(), Size(40, 30));
    view->setFrameZoomFactor(1.0f);
    EXPECT_TRUE(becomes({40, 30}));
    // A negative zoom leaves the previous factor, 1.0, in place.
    view->setFrameZoomFactor(-3.0f);  // ignored
    EXPECT_FLOAT_EQ(view->getFrameZoomFactor(), 1.0f);
    view->setFrameSize(50, 20);
    EXPECT_TRUE(becomes({50, 20}));
    // The Director's visible size follows the new frame size.
    EXPECT_EQ(Director::getInstance()->getVisibleSize(), Size(50, 20));

    view->setWindowPosition(33, 44);
    int x = 0;
    int y = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The do-while polls events at least once before the first position is read.
    do {
        glfwWaitEventsTimeout(0.01);
        view->getWindowPosition(&x, &y);
    } while ((x != 33 || y != 44) && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
    view->end();
    view->end();  // twice is harmless
}

TEST_F(AppLoopTest, BadWindowRectanglesAreRefused) {
    // A width of 0 or a height of -1 gives no view, and the Director's view stays unset.
    EXPECT_EQ(GLViewImpl::createWithRect("bad", Rect(0, 0, 0, 10)), nullptr);
    EXPECT_EQ(GLViewImpl::createWithRect("bad", Rect(0, 0, 10, -1)), nullptr);
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
}

TEST_F(AppLoopTest, ObjectsOfAClosedWindowNeitherDrawNorDeleteTheNextWindowsObjects) {
    const unsigned char red[4] = {255, 0, 0, 255};
    const unsigned char green[4] = {0, 255, 0, 255};
    // The texture is created in whichever window's context is current when it is called.
    auto makeTexture = [](const unsigned char* pixel) {
        Texture2D* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
        return texture;
    };
    auto drawnPixel = [](Texture2D* texture) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2::ZERO);
        // A 1 x 1 target cleared to transparent: a texture that draws nothing leaves 0, 0, 0, 0.
        // render() flushes the queued commands before newImage reads the pixel back.
        RenderTexture* target = RenderTexture::create(1, 1);
        target->beginWithClear(0, 0, 0, 0);
        sprite->visit();
        target->end();
        Director::getInstance()->getRenderer()->render();
        Image* image = target->newImage();
        const std::vector<unsigned char> pixel(image->getData(), image->getData() + 4);
        image->release();
        return pixel;
    };

    GLViewImpl* first = openWindow();
    ASSERT_NE(first, nullptr);
    Texture2D* old = makeTexture(red);
    EXPECT_TRUE(old->isUsable());
    first->end();
    // Ending the window makes the texture created in its context unusable.
    EXPECT_FALSE(old->isUsable());
    Director::getInstance()->mainLoop(0.0f);  // drains the pool

    GLViewImpl* second = openWindow();
    ASSERT_NE(second, nullptr);
    Texture2D* fresh = makeTexture(green);
    EXPECT_EQ(drawnPixel(fresh), (std::vector<unsigned char>{0, 255, 0, 255}));
    EXPECT_EQ(drawnPixel(old), (std::vector<unsigned char>{0, 0, 0, 0}));  // draws nothing here
    old->release();  // its GL name may equal the fresh texture's: nothing is deleted in this context
    // The fresh texture still draws green, so releasing the old one deleted nothing in the second
    // window's context.
    EXPECT_EQ(drawnPixel(fresh), (std::vector<unsigned char>{0, 255, 0, 255}));
    fresh->release();
    second->end();
}
