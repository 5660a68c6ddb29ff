#pragma once

// Shared pieces of the render tests: one real window (GL context) for the whole test program, and
// helpers that draw a node into a render texture and read its pixels back.

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "math/Mat4.h"

namespace cocos2d {
class Image;
class Node;
class RenderTexture;
class GLViewImpl;
}  // namespace cocos2d

namespace render_test {

/// Width and height of the test window in points (= pixels).
constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 240;

/// The window made by the test environment (see RenderTestMain.cpp).
cocos2d::GLViewImpl* window();

/// The temporary folder of the tests (tests/support).
using test_support::TempFolder;

/// An RGBA pixel.
struct Pixel {
    int r, g, b, a;
};
std::ostream& operator<<(std::ostream& out, const Pixel& p);

/// Pixel (x, y) of an image whose rows run from the top down; y counts from the TOP row.
Pixel pixelAt(const cocos2d::Image* image, int x, int y);

/// Success when pixel (x, y) (y from the top row) is within `tolerance` of `expected` in every channel.
::testing::AssertionResult pixelNear(const cocos2d::Image* image, int x, int y, const Pixel& expected,
                                     int tolerance);

/// Draws `node` (visited with the identity as parent transform) into a new w x h render texture cleared
/// to transparent black, renders at once and reads the texture back. The caller releases the image.
cocos2d::Image* drawToImage(cocos2d::Node* node, int w, int h);

/// Writes an RGBA8888 picture (rows from the top down) as a PNG file; returns the full path.
std::string writePng(const TempFolder& folder, const std::string& name, int w, int h,
                     const std::function<Pixel(int x, int y)>& colour);

/// Runs Director frames until `done` answers true or `seconds` have passed; answers `done()`.
bool runFramesUntil(const std::function<bool()>& done, double seconds = 5.0);

/// Ends every scene, schedule and listener of the Director, so that tests do not see each other.
void resetDirector();

/// A test whose writable path is its own temporary folder; the path is put back and the Director reset
/// afterwards.
class WritableFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TempFolder _folder;
    std::string _oldWritable;
};

}  // namespace render_test
