// The pixel holder, the grey and normal programs and image resizing, drawn for real and read back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "GrayShader.h"
#include "ImageResize.h"
#include "ImageToByte.h"
#include "RenderTestSupport.h"
#include "TestScriptHost.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;
using render_test::Pixel;

namespace {

// Each test points the writable path into its own temporary folder and restores the previous path
// afterwards.
class ImageServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Touching the script host singleton makes sure it exists before the test body runs.
        test_support::TestScriptHost::get();
        _oldWritable = FileUtils::getInstance()->getWritablePath();
        // The resize code saves its intermediate file under the writable path (writable/tmp.png in
        // the resize test). The directory is created here so that save can succeed.
        FileUtils::getInstance()->setWritablePath(_folder.dir() + "writable/");
        FileUtils::getInstance()->createDirectory(_folder.dir() + "writable/");
    }
    void TearDown() override {
        FileUtils::getInstance()->setWritablePath(_oldWritable);
        render_test::resetDirector();
    }
    // _folder is declared before _oldWritable and is used in SetUp to build the writable
    // directory's path.
    render_test::TempFolder _folder;
    std::string _oldWritable;
};

// Builds a 2 x 2 sprite whose four texels all hold the given colour. It is anchored at its
// bottom-left, so it exactly fills a 2 x 2 target.
Sprite* solidSprite(const Pixel& colour) {
    // Pixel fields are narrowed to bytes, so each must be in 0..255.
    const unsigned char pixels[16] = {
        static_cast<unsigned char>(colour.r), static_cast<unsigned char>(colour.g),
        static_cast<unsigned char>(colour.b), static_cast<unsigned char>(colour.a),
        static_cast<unsigned char>(colour.r), static_cast<unsigned char>(colour.g),
        static_cast<unsigned char>(colour.b), static_cast<unsigned char>(colour.a),
        static_cast<unsigned char>(colour.r), static_cast<unsigned char>(colour.g),
        static_cast<unsigned char>(colour.b), static_cast<unsigned char>(colour.a),
        static_cast<unsigned char>(colour.r), static_cast<unsigned char>(colour.g),
        static_cast<unsigned char>(colour.b), static_cast<unsigned char>(colour.a),
    };
    Texture2D* texture = new Texture2D();
    texture->initWithData(pixels, 16, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2));
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    sprite->setAnchorPoint(Vec2::ZERO);
    return sprite;
}

// Reads pixel (0, 0) of a 2 x 2 drawing. The sprite is one colour, so the position chosen makes no
// difference.
Pixel drawnPixel(Sprite* sprite) {
    Image* image = render_test::drawToImage(sprite, 2, 2);
    const Pixel p = render_test::pixelAt(image, 0, 0);
    image->release();
    return p;
}

}  // namespace

TEST_F(ImageServicesTest, PixelHolderReadsFromTheBottomRowAndKeepsItsImageOnFailedLoads) {
    // 3 x 2: top row red, green, blue; bottom row white, black, half-transparent grey.
    const std::vector<Pixel> rows[2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
                                        {{255, 255, 255, 255}, {0, 0, 0, 255}, {9, 8, 7, 128}}};
    const std::string first =
        render_test::writePng(_folder, "first.png", 3, 2, [&](int x, int y) { return rows[y][x]; });
    const std::string second = render_test::writePng(_folder, "second.png", 1, 1, [](int, int) {
        return Pixel{1, 2, 3, 4};
    });
    const std::string broken = _folder.write("broken.png", "\x89PNG broken");

    // A new holder has no image, so getPixel answers 0.
    CImageToByte holder;
    EXPECT_EQ(holder.getPixel(0, 0), 0u);  // empty
    ASSERT_TRUE(holder.load(first));
    // load refuses a path equal to the one it already holds, returning false without reading the
    // file.
    EXPECT_FALSE(holder.load(first));  // the path held: not read again
    EXPECT_EQ(holder.getWidth(), 3);
    EXPECT_EQ(holder.getHeight(), 2);
    struct Case {
        int x, y;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0xFFFFFFFFu},  // bottom-left: white
        {2, 0, 0x80070809u},  // bottom-right, little-endian: r lowest, a highest
        {0, 1, 0xFF0000FFu},  // top-left: red
        {2, 1, 0xFFFF0000u},  // top-right: blue
        {3, 0, 0u},          {-1, 0, 0u}, {0, 2, 0u}, {0, -1, 0u}, {INT32_MIN, INT32_MAX, 0u},
    };
    // Expected values pack RGBA into a little-endian 32-bit word with r in the lowest byte: (9, 8,
    // 7, 128) becomes 0x80070809. Row 0 is the picture's bottom row, and coordinates outside the
    // image on any side, even extreme ints, answer 0.
    for (const Case& c : cases) EXPECT_EQ(holder.getPixel(c.x, c.y), c.expected) << c.x << "," << c.y;

    // A failed load of another path: size 0, so every read answers 0; the held path still refuses.
    EXPECT_FALSE(holder.load(broken));
    EXPECT_EQ(holder.getWidth(), 0);
    EXPECT_EQ(holder.getPath(), first);
    EXPECT_EQ(holder.getPixel(0, 0), 0u);
    EXPECT_FALSE(holder.load(first));
    EXPECT_FALSE(holder.load(_folder.dir() + "missing.png"));
    // Another good path makes it readable again; clear forgets it, and then the first loads again.
    ASSERT_TRUE(holder.load(second));
    // (1, 2, 3, 4) packs to 0x04030201.
    EXPECT_EQ(holder.getPixel(0, 0), 0x04030201u);
    holder.clear();
    EXPECT_EQ(holder.getPixel(0, 0), 0u);
    EXPECT_EQ(holder.getWidth(), 1);  // kept
    ASSERT_TRUE(holder.load(second));
    EXPECT_EQ(holder.getPixel(0, 0), 0x04030201u);
}

// Each case draws a solid sprite through the grey or normal program. The tinted cases set a blue
// colour and opacity 128, which the expected pixels show have no effect.
TEST_F(ImageServicesTest, GreyAndNormalProgramsIgnoreTintAndOpacity) {
    struct Case {
        const char* name;
        Pixel texture;
        bool grey;
        bool tinted;
        Pixel expected;  // read back over transparent black: colour arrives multiplied by alpha
        int tolerance;
    } cases[] = {
        {"opaque red in grey", {255, 0, 0, 255}, true, false, {76, 76, 76, 255}, 1},
        {"half red in grey", {255, 0, 0, 128}, true, false, {38, 38, 38, 128}, 2},
        {"tinted half-transparent node in grey", {255, 0, 0, 255}, true, true, {76, 76, 76, 255}, 1},
        {"white in grey", {255, 255, 255, 255}, true, false, {255, 255, 255, 255}, 1},
        {"tinted half-transparent node in normal", {10, 200, 30, 255}, false, true, {10, 200, 30, 255}, 1},
    };
    // For the half-red case, grey is 0.299 x 255 = 76.2, and the readback multiplies it by alpha
    // 128/255, giving about 38.
    for (const Case& c : cases) {
        Sprite* sprite = solidSprite(c.texture);
        if (c.tinted) {
            sprite->setColor(Color3B(0, 0, 255));
            sprite->setOpacity(128);
        }
        // applyNodeShader must succeed for a real sprite and leave it with a linked program.
        ASSERT_TRUE(applyNodeShader(sprite, c.grey)) << c.name;
        EXPECT_TRUE(sprite->getGLProgram()->isLinked()) << c.name;
        Image* image = render_test::drawToImage(sprite, 2, 2);
        // Pixel (1, 1) lies inside the 2 x 2 sprite.
        EXPECT_TRUE(render_test::pixelNear(image, 1, 1, c.expected, c.tolerance)) << c.name;
        image->release();
    }
    // Grey 0.299 of full red is 76.2: the readback is 76 or 77.
    Sprite* red = solidSprite({255, 0, 0, 255});
    applyNodeShader(red, true);
    const Pixel grey = drawnPixel(red);
    EXPECT_TRUE(grey.r == 76 || grey.r == 77) << grey;

    // Normal after grey restores the colours but not the tint; the default program shows the tint.
    Sprite* sprite = solidSprite({255, 0, 0, 255});
    // The default program multiplies red texels by a green tint, which gives r 0 and g 0.
    sprite->setColor(Color3B(0, 255, 0));
    const Pixel tinted = drawnPixel(sprite);
    EXPECT_EQ(tinted.r, 0);
    EXPECT_EQ(tinted.g, 0);
    GLProgram* defaultProgram = sprite->getGLProgram();
    applyNodeShader(sprite, true);
    applyNodeShader(sprite, false);
    // After grey then normal, the sprite holds a program other than its default, and only the node
    // holds a reference to it.
    EXPECT_NE(sprite->getGLProgram(), defaultProgram);
    EXPECT_EQ(sprite->getGLProgram()->getReferenceCount(), 1u);  // only the node holds it
    const Pixel restored = drawnPixel(sprite);
    EXPECT_EQ(restored.r, 255);
    EXPECT_EQ(restored.g, 0);
    // A null node is refused.
    EXPECT_FALSE(applyNodeShader(nullptr, true));
}

TEST_F(ImageServicesTest, ResizeLaysTheImageIntoTheSquareAndMovesTheFile) {
    // 200 x 100: left half red, right half blue. 100 x 200: top half green, bottom half white.
    const std::string wide = render_test::writePng(_folder, "wide.png", 200, 100, [](int x, int) {
        return x < 100 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255};
    });
    // The scale 50/100 = 0.5 gives 50 x 100, so measured from the bottom only the lower 50 scaled
    // rows fit.
    const std::string tall = render_test::writePng(_folder, "tall.png", 100, 200, [](int, int y) {
        return y < 100 ? Pixel{0, 255, 0, 255} : Pixel{255, 255, 255, 255};
    });
    struct Result {
        std::string saved, destination;
    };
    std::vector<Result> results;
    // When record runs, the saved file must already be gone, meaning it was moved to its
    // destination. record then logs the pair.
    auto record = [&](const std::string& saved, const std::string& destination) {
        EXPECT_FALSE(FileUtils::getInstance()->isFileExist(saved)) << "moved away before the call";
        results.push_back({saved, destination});
    };
    // A size of 50.9 gives a 50-pixel square, so the size is truncated, not rounded.
    ASSERT_TRUE(resizeImageFile(wide, _folder.dir() + "wide-50.png", 50.9, record));
    // The resize completes over later frames. runFramesUntil ticks the director until the callback
    // has fired.
    ASSERT_TRUE(render_test::runFramesUntil([&] { return results.size() == 1; }));
    ASSERT_TRUE(resizeImageFile(tall, _folder.dir() + "tall-50.png", 50, record));
    ASSERT_TRUE(render_test::runFramesUntil([&] { return results.size() == 2; }));
    // The engine first saves to writable/tmp.png, and that file is moved to the destination before
    // record is called.
    EXPECT_EQ(results[0].saved, _folder.dir() + "writable/tmp.png");
    EXPECT_EQ(results[0].destination, _folder.dir() + "wide-50.png");

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(_folder.dir() + "wide-50.png"));
    EXPECT_EQ(image->getWidth(), 50);
    EXPECT_EQ(image->getHeight(), 50);
    EXPECT_TRUE(render_test::pixelNear(image, 10, 10, {0, 0, 0, 0}, 0));  // upper rows transparent
    EXPECT_TRUE(render_test::pixelNear(image, 10, 24, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(render_test::pixelNear(image, 10, 30, {255, 0, 0, 255}, 1));  // lower 25 rows: the image
    EXPECT_TRUE(render_test::pixelNear(image, 40, 49, {0, 0, 255, 255}, 1));
    ASSERT_TRUE(image->initWithImageFile(_folder.dir() + "tall-50.png"));
    EXPECT_EQ(image->getWidth(), 50);
    // Scaled to 50 x 100 from the bottom: only the lower (white) half fits.
    EXPECT_TRUE(render_test::pixelNear(image, 25, 0, {255, 255, 255, 255}, 1));
    EXPECT_TRUE(render_test::pixelNear(image, 25, 49, {255, 255, 255, 255}, 1));
    image->release();

    // An empty destination: the file stays where the engine saved it and nobody is told.
    ASSERT_TRUE(resizeImageFile(wide, "", 8, record));
    ASSERT_TRUE(render_test::runFramesUntil(
        [&] { return FileUtils::getInstance()->isFileExist(_folder.dir() + "writable/tmp.png"); }));
    // Extra frames give a late callback a chance to run, and the count must stay at 2.
    for (int i = 0; i < 3; ++i) Director::getInstance()->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(ImageServicesTest, ResizeRefusesBadRequests) {
    const std::string source = render_test::writePng(_folder, "dot.png", 4, 4, [](int, int) {
        return Pixel{1, 2, 3, 255};
    });
    const std::string notAnImage = _folder.write("text.png", "plain text");
    bool called = false;
    auto record = [&](const std::string&, const std::string&) { called = true; };
    const std::string destination = _folder.dir() + "out.png";
    // Sizes below 1, negative, NaN or too large, a missing source and a non-image file are all
    // refused before anything is queued.
    EXPECT_FALSE(resizeImageFile(source, destination, 0.99, record));
    EXPECT_FALSE(resizeImageFile(source, destination, -5, record));
    EXPECT_FALSE(resizeImageFile(source, destination, std::nan(""), record));
    EXPECT_FALSE(resizeImageFile(source, destination, 1e300, record));
    EXPECT_FALSE(resizeImageFile(source, destination, 1e6, record));  // no render texture that large
    EXPECT_FALSE(resizeImageFile(_folder.dir() + "missing.png", destination, 10, record));
    EXPECT_FALSE(resizeImageFile(notAnImage, destination, 10, record));
    // Frames run so that any queued work would finish. None may call back or write the
    // destination.
    for (int i = 0; i < 3; ++i) Director::getInstance()->mainLoop(1.0f / 60.0f);
    EXPECT_FALSE(called);
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(destination));
}
