// The image services as scripts see them: Lua test scripts run by the real script stack.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDelegate.h"
#include "RenderTestSupport.h"
#include "TestScriptHost.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "renderer/Texture2D.h"

using render_test::Pixel;

namespace {

// Only the first two bytes are set, to the BMP signature; every other byte is one repeated value.
std::string solidBmp() {
    std::string bytes(36918, '\x40');
    bytes[0] = 'B';
    bytes[1] = 'M';
    return bytes;
}

class ScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts the shared script host before the test changes any path.
        test_support::TestScriptHost::get();
        _oldWritable = cocos2d::FileUtils::getInstance()->getWritablePath();
        cocos2d::FileUtils::getInstance()->setWritablePath(_folder.dir() + "writable/");
        // The writable folder is created here so scripts can write into it from the start.
        cocos2d::FileUtils::getInstance()->createDirectory(_folder.dir() + "writable/");
    }
    void TearDown() override {
        render_test::runFramesUntil([] { return true; });
        cocos2d::FileUtils::getInstance()->setWritablePath(_oldWritable);
        // The BMP texture map is emptied so the next test's texture count starts from nothing.
        clearBmpTextures(test_support::hostApplication()->bmpTextureCache);
        render_test::resetDirector();
    }
    // Runs lua/<name> of this suite with TEST_DIR set to `folder`; empty when it returned true.
    static std::string runLuaTest(const std::string& name, const std::string& folder) {
        return test_support::TestScriptHost::get().runTestFile(
            std::string(RENDER_TEST_SOURCE_DIR) + "/lua/" + name, folder, false);
    }
    render_test::TempFolder _folder;
    std::string _oldWritable;
};

}  // namespace

TEST_F(ScriptsTest, BmpSprites) {
    const std::string face = _folder.write("face.bmp", solidBmp());
    // A file named .bmp holding a GIF header, for the script's failure path.
    _folder.write("bad.bmp", "GIF89a");
    EXPECT_EQ(runLuaTest("bmp_sprites.lua", _folder.dir()), "");
    // One texture for the path: the map's reference, two sprites' and the frame's.
    BmpTextureMap& map = test_support::hostApplication()->bmpTextureCache;
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at(face)->getReferenceCount(), 4u);
}

TEST_F(ScriptsTest, ImageFunctions) {
    const Pixel rows[2][3] = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
                              {{255, 255, 255, 255}, {0, 0, 0, 255}, {9, 8, 7, 128}}};
    // rows[y][x] matches writePng's top-down rows; the last pixel is half transparent.
    render_test::writePng(_folder, "pic.png", 3, 2, [&](int x, int y) { return rows[y][x]; });
    // A PNG signature followed by too little data, so decoding it must fail.
    _folder.write("broken.png", "\x89PNG\r\n\x1a\n truncated");
    EXPECT_EQ(runLuaTest("image_functions.lua", _folder.dir()), "");
}

TEST_F(ScriptsTest, Resize) {
    render_test::writePng(_folder, "wide.png", 200, 100, [](int, int) { return Pixel{1, 2, 3, 255}; });
    // The failing resize handler's error is printed rather than returned, so stdout is captured
    // and both messages must appear for the test to pass.
    testing::internal::CaptureStdout();
    const std::string failure = runLuaTest("resize.lua", _folder.dir());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failure, "");
    EXPECT_NE(output.find("call lua fun error:"), std::string::npos) << output;
    EXPECT_NE(output.find("resize handler failed"), std::string::npos) << output;
}

TEST_F(ScriptsTest, CircleBy) {
    // Set here so the script's frames step 1/60 s.
    cocos2d::Director::getInstance()->setAnimationInterval(1.0f / 60.0f);
    EXPECT_EQ(runLuaTest("circle.lua", _folder.dir()), "");
}

TEST_F(ScriptsTest, Capture) {
    EXPECT_EQ(runLuaTest("capture.lua", _folder.dir()), "");
}
