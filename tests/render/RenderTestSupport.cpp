/*
 * Implements the render tests' shared helpers: reading and comparing pixels of images read back
 * from render textures, drawing a node into a fresh render texture, writing generated PNG files
 * into a temporary folder, and driving Director frames until a condition holds. drawToImage
 * produces the images that pixelAt and pixelNear index with y counted from the top row.
 * WritableFolderTest points the writable path at its TempFolder for one test, then restores it and
 * resets the Director.
 */
#include "RenderTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ostream>
#include <thread>
#include <vector>

#include <unistd.h>

#include "2d/Node.h"
#include "2d/RenderTexture.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "platform/Image.h"
#include "platform/ImageCodec.h"
#include "renderer/Renderer.h"

namespace render_test {

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    // Channels are ints, so they print as numbers and not as characters.
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

Pixel pixelAt(const cocos2d::Image* image, int x, int y) {
    // Indexes the data as 4 bytes per pixel in rows of getWidth() pixels, with no bounds check, so
    // callers keep x and y in range; for example, (2, 1) in a 3-wide image starts at byte (1 * 3 +
    // 2) * 4 = 20.
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult pixelNear(const cocos2d::Image* image, int x, int y, const Pixel& expected,
                                     int tolerance) {
    // A null image or an out-of-range point gives a failure message instead of reading memory
    // outside the data.
    if (image == nullptr || x < 0 || y < 0 || x >= image->getWidth() || y >= image->getHeight())
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is outside the image";
    const Pixel p = pixelAt(image, x, y);
    // The tolerance is inclusive in every channel: expected 128 with tolerance 1 accepts 127 to
    // 129.
    if (std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance &&
        std::abs(p.b - expected.b) <= tolerance && std::abs(p.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << p << ", expected " << expected << " +- " << tolerance;
}

cocos2d::Image* drawToImage(cocos2d::Node* node, int w, int h) {
    cocos2d::RenderTexture* target = cocos2d::RenderTexture::create(w, h);
    // A render texture that cannot be made yields a null image and nothing is drawn.
    if (target == nullptr) return nullptr;
    cocos2d::Renderer* renderer = cocos2d::Director::getInstance()->getRenderer();
    target->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
    node->visit(renderer, cocos2d::Mat4::IDENTITY, 0);
    target->end();
    // The drawing is only queued until render() runs, so the flush must come before newImage reads
    // the texture back.
    renderer->render();
    return target->newImage();
}

std::string writePng(const TempFolder& folder, const std::string& name, int w, int h,
                     const std::function<Pixel(int x, int y)>& colour) {
    // The size_t cast comes before the multiplication, so w * h * 4 is not computed in int.
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Pixel p = colour(x, y);
            unsigned char* out = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            // Each channel is narrowed to one byte, so values outside 0 to 255 wrap, for example
            // 256 becomes 0.
            out[0] = static_cast<unsigned char>(p.r);
            out[1] = static_cast<unsigned char>(p.g);
            out[2] = static_cast<unsigned char>(p.b);
            out[3] = static_cast<unsigned char>(p.a);
        }
    }
    std::vector<unsigned char> png;
    // An encoding failure aborts the whole test program rather than returning a path to a missing
    // file.
    if (!cocos2d::image_codec::encodePng(rgba.data(), w, h, true, png)) std::abort();
    return folder.write(name, std::string(png.begin(), png.end()));
}

bool runFramesUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    cocos2d::Director* director = cocos2d::Director::getInstance();
    while (!done()) {
        // After the deadline done() is asked once more, so a condition met during the last frame
        // still counts as success.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        // Each iteration runs one frame of the current animation interval, then sleeps 1 ms.
        director->mainLoop(director->getAnimationInterval());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void resetDirector() {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    director->reset();
    // Every test then starts with 1/60 s frames, whatever an earlier test set.
    director->setAnimationInterval(1.0f / 60.0f);
}

void WritableFolderTest::SetUp() {
    // The old path is saved before being replaced so TearDown can put it back.
    _oldWritable = cocos2d::FileUtils::getInstance()->getWritablePath();
    cocos2d::FileUtils::getInstance()->setWritablePath(_folder.dir());
}

void WritableFolderTest::TearDown() {
    // The path is restored before the Director reset.
    cocos2d::FileUtils::getInstance()->setWritablePath(_oldWritable);
    resetDirector();
}

}  // namespace render_test
