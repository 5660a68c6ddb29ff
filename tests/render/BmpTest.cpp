// 96 x 96 BMP files: decoding, the texture map, sprites drawn from it and the foreground refresh.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "AppDelegate.h"
#include "BmpTexture.h"
#include "RenderTestSupport.h"
#include "TestScriptHost.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

using namespace cocos2d;
using render_test::Pixel;

namespace {

/// A 36918-byte BMP file: "BM", 52 header bytes of `headerFill`, then 96 rows (file row 0 first) of
/// (blue, green, red, unused) pixels.
std::string makeBmp(const std::function<Pixel(int x, int fileRow)>& colour, char headerFill = 0) {
    std::string bytes(BMP_MIN_FILE_BYTES, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    for (size_t i = 2; i < BMP_HEADER_BYTES; ++i) bytes[i] = headerFill;
    for (int row = 0; row < BMP_SIDE; ++row)
        for (int x = 0; x < BMP_SIDE; ++x) {
            const Pixel p = colour(x, row);
            const size_t at = BMP_HEADER_BYTES + (static_cast<size_t>(row) * BMP_SIDE + x) * 4;
            bytes[at] = static_cast<char>(p.b);
            bytes[at + 1] = static_cast<char>(p.g);
            bytes[at + 2] = static_cast<char>(p.r);
            bytes[at + 3] = static_cast<char>(p.a);
        }
    return bytes;
}

std::string solidBmp(int r, int g, int b) {
    return makeBmp([=](int, int) { return Pixel{r, g, b, 0}; });
}

// Decodes from a heap copy of exactly the given bytes, so that a read past the end is caught.
BmpDecodeStatus decodeExactly(const std::string& bytes, std::vector<unsigned char>* block) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    block->assign(BMP_PIXEL_BYTES, 0xEE);
    return decodeBmpPixels(bytes.empty() ? nullptr : copy.get(), bytes.size(), block->data());
}

class BmpTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::TestScriptHost::get(); }
    void TearDown() override {
        clearBmpTextures(map());
        render_test::resetDirector();
    }
    BmpTextureMap& map() { return test_support::hostApplication()->bmpTextureCache; }
    render_test::TempFolder _folder;
};

}  // namespace

TEST(BmpDecodeTest, PixelOrderRowFlipAndOpaqueAlpha) {
    // Each pixel's bytes name its place; the unused byte is 0x40 everywhere.
    const std::string file = makeBmp([](int x, int row) { return Pixel{0x30, row, x, 0x40}; }, '\x7F');
    std::vector<unsigned char> block;
    ASSERT_EQ(decodeExactly(file, &block), BmpDecodeStatus::OK);
    struct Case {
        int x, fileRow;
    } cases[] = {{0, 0}, {95, 0}, {0, 95}, {95, 95}, {17, 42}};
    for (const Case& c : cases) {
        const unsigned char* p = &block[(static_cast<size_t>(95 - c.fileRow) * 96 + c.x) * 4];
        EXPECT_EQ(p[0], 0x30) << c.x << "," << c.fileRow;       // red from file byte 2
        EXPECT_EQ(p[1], c.fileRow) << c.x << "," << c.fileRow;  // green from file byte 1
        EXPECT_EQ(p[2], c.x) << c.x << "," << c.fileRow;        // blue from file byte 0
        EXPECT_EQ(p[3], 0xFF) << c.x << "," << c.fileRow;       // alpha always opaque
    }
    // The example of the format: (blue 0x10, green 0x20, red 0x30, unused 0x40) -> 30 20 10 FF.
    ASSERT_EQ(decodeExactly(makeBmp([](int, int) {
                                return Pixel{0x30, 0x20, 0x10, 0x40};
                            }),
                            &block),
              BmpDecodeStatus::OK);
    EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.begin() + 4),
              (std::vector<unsigned char>{0x30, 0x20, 0x10, 0xFF}));
}

TEST(BmpDecodeTest, BadFilesAreRefusedWithoutReadingPastThem) {
    const std::string good = solidBmp(1, 2, 3);
    struct Case {
        const char* name;
        std::string bytes;
        BmpDecodeStatus expected;
    } cases[] = {
        {"empty", "", BmpDecodeStatus::SHORTER_THAN_MAGIC},
        {"one byte", "B", BmpDecodeStatus::SHORTER_THAN_MAGIC},
        {"not BM", "BX" + good.substr(2), BmpDecodeStatus::NOT_BMP},
        {"lower case", "bm" + good.substr(2), BmpDecodeStatus::NOT_BMP},
        {"magic only", "BM", BmpDecodeStatus::TRUNCATED},
        {"one byte short", good.substr(0, BMP_MIN_FILE_BYTES - 1), BmpDecodeStatus::TRUNCATED},
        {"exact", good, BmpDecodeStatus::OK},
        {"longer", good + std::string(1000, 'x'), BmpDecodeStatus::OK},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> block;
        EXPECT_EQ(decodeExactly(c.bytes, &block), c.expected) << c.name;
        if (c.expected != BmpDecodeStatus::OK) {
            EXPECT_EQ(block[0], 0xEE) << c.name << ": block written";
        }
    }
}

TEST_F(BmpTest, LoadLogsWhyAFileIsRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty.bmp", "", " not exist!"},
        {"one.bmp", "B", " not exist!"},
        {"png.bmp", "\x89PNG....", " is not .bmp type file!"},
        {"short.bmp", solidBmp(1, 2, 3).substr(0, 36917), " is too short for a 96x96 .bmp file!"},
    };
    for (const Case& c : cases) {
        const std::string path = _folder.write(c.name, c.bytes);
        std::unique_ptr<unsigned char[]> block;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(loadBmpPixels(path, &block)) << c.name;
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find(path + c.message), std::string::npos) << c.name << ": " << output;
        EXPECT_EQ(block, nullptr);
    }
    testing::internal::CaptureStdout();
    std::unique_ptr<unsigned char[]> block;
    EXPECT_FALSE(loadBmpPixels(_folder.dir() + "missing.bmp", &block));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("missing.bmp not exist!"), std::string::npos);
}

TEST_F(BmpTest, OneTexturePerPathTextAndFailuresLeaveTheMapAlone) {
    const std::string path = _folder.write("face.bmp", solidBmp(10, 20, 30));
    Texture2D* texture = bmpTextureForPath(map(), path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1u);  // the map's only
    EXPECT_EQ(texture->getContentSize(), Size(96, 96));
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);

    // The second request does not read the file: it may even be gone.
    _folder.write("face.bmp", "gone");
    EXPECT_EQ(bmpTextureForPath(map(), path), texture);
    // Another spelling of the same file is another entry (and reads the file, now bad).
    EXPECT_EQ(bmpTextureForPath(map(), _folder.dir() + "./face.bmp"), nullptr);
    EXPECT_EQ(map().size(), 1u);
    _folder.write("face.bmp", solidBmp(1, 1, 1));
    Texture2D* other = bmpTextureForPath(map(), _folder.dir() + "./face.bmp");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, texture);
    EXPECT_EQ(map().size(), 2u);
}

TEST_F(BmpTest, SpriteShowsTheFileUprightAndTheForegroundRefreshRereadsOrDrops) {
    // Top half of the picture red (file rows 48..95), bottom half blue (file rows 0..47).
    const std::string shown = _folder.write("shown.bmp", makeBmp([](int, int row) {
                                                return row >= 48 ? Pixel{255, 0, 0, 0} : Pixel{0, 0, 255, 0};
                                            }));
    const std::string unused = _folder.write("unused.bmp", solidBmp(0, 255, 0));
    Texture2D* shownTexture = bmpTextureForPath(map(), shown);
    ASSERT_NE(shownTexture, nullptr);
    ASSERT_NE(bmpTextureForPath(map(), unused), nullptr);

    Sprite* sprite = Sprite::createWithTexture(shownTexture);
    sprite->retain();
    sprite->setAnchorPoint(Vec2::ZERO);
    Image* image = render_test::drawToImage(sprite, 96, 96);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(render_test::pixelNear(image, 10, 5, {255, 0, 0, 255}, 0));   // top: the last file rows
    EXPECT_TRUE(render_test::pixelNear(image, 10, 90, {0, 0, 255, 255}, 0));  // bottom: the first file rows
    image->release();

    // Back in the foreground: the unused texture goes, the shown one is re-read in place.
    _folder.write("shown.bmp", solidBmp(255, 255, 0));
    test_support::hostApplication()->applicationWillEnterForeground();
    EXPECT_EQ(map().size(), 1u);
    EXPECT_EQ(map().count(unused), 0u);
    ASSERT_EQ(map().at(shown), shownTexture);
    image = render_test::drawToImage(sprite, 96, 96);
    EXPECT_TRUE(render_test::pixelNear(image, 10, 90, {255, 255, 0, 255}, 0));
    image->release();

    // A file that can no longer be read keeps the texture's pixels.
    _folder.write("shown.bmp", "BM");
    test_support::hostApplication()->applicationWillEnterForeground();
    ASSERT_EQ(map().at(shown), shownTexture);
    image = render_test::drawToImage(sprite, 96, 96);
    EXPECT_TRUE(render_test::pixelNear(image, 10, 90, {255, 255, 0, 255}, 0));
    image->release();
    sprite->release();
}
