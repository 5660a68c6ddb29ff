// The test program's main: one real window, made before the first test and closed after the last.

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "base/Director.h"
#include "platform/GLViewImpl.h"

namespace render_test {

namespace {
// Owned by the environment: SetUp sets and retains it, TearDown releases and clears it, and
// window() hands it out without taking a reference.
cocos2d::GLViewImpl* g_window = nullptr;

class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_window = cocos2d::GLViewImpl::createWithRect(
            "render tests",
            cocos2d::Rect(0.0f, 0.0f, static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight)));
        ASSERT_NE(g_window, nullptr) << "no window: run the tests under a display (xvfb-run -a)";
        // This reference keeps the window alive for the whole run, and the release in TearDown
        // balances it.
        g_window->retain();
    }
    void TearDown() override {
        // The Director is reset before the window ends, so scenes and schedules go away while the
        // GL context still exists.
        resetDirector();
        if (g_window) {
            g_window->end();
            g_window->release();
            g_window = nullptr;
        }
    }
};
}  // namespace

cocos2d::GLViewImpl* window() {
    return g_window;
}

}  // namespace render_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new render_test::WindowEnvironment());
    return RUN_ALL_TESTS();
}
