// PNG and JPEG coding through Image, on real files in a temporary folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "base/FileUtils.h"
#include "platform/Image.h"
#include "platform/ImageCodec.h"

using namespace cocos2d;
using render_test::Pixel;

namespace {

// Builds w x h RGBA bytes: red rises 0..255 across x, green rises 0..255 down y, blue is fixed at
// 77, and alpha is 255 - x. Width and height must be at least 2 because of the division by w - 1.
// For width 7, x 6 gives red 6 * 255 / 6 = 255.
std::vector<unsigned char> gradient(int w, int h) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / (w - 1));
            p[1] = static_cast<unsigned char>(y * 255 / (h - 1));
            p[2] = 77;
            p[3] = static_cast<unsigned char>(255 - x);
        }
    return rgba;
}

}  // namespace

TEST(ImageTest, PngKeepsEveryByteAndAlphaCanBeDropped) {
    render_test::TempFolder folder;
    const std::vector<unsigned char> rgba = gradient(7, 5);
    Image* source = new Image();
    // The last argument marks the data as not premultiplied, so the bytes are kept as given.
    ASSERT_TRUE(source->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 7, 5, 8, false));
    // The second argument drops alpha when true. The uppercase .PNG extension is accepted too.
    ASSERT_TRUE(source->saveToFile(folder.dir() + "alpha.png", false));
    ASSERT_TRUE(source->saveToFile(folder.dir() + "opaque.PNG", true));
    source->release();

    Image* alpha = new Image();
    ASSERT_TRUE(alpha->initWithImageFile(folder.dir() + "alpha.png"));
    EXPECT_EQ(alpha->getFileType(), Image::Format::PNG);
    ASSERT_EQ(alpha->getDataLen(), static_cast<ssize_t>(rgba.size()));
    // PNG is lossless, so every decoded byte must equal the source.
    EXPECT_EQ(std::vector<unsigned char>(alpha->getData(), alpha->getData() + alpha->getDataLen()), rgba);
    alpha->release();

    Image* opaque = new Image();
    ASSERT_TRUE(opaque->initWithImageFile(folder.dir() + "opaque.PNG"));
    // With alpha dropped, every pixel is opaque. At (6, 4) both red and green reach 255.
    EXPECT_TRUE(render_test::pixelNear(opaque, 6, 4, {255, 255, 77, 255}, 0));
    EXPECT_TRUE(render_test::pixelNear(opaque, 0, 0, {0, 0, 77, 255}, 0));
    opaque->release();
}

TEST(ImageTest, JpegRoundTripIsClose) {
    render_test::TempFolder folder;
    const std::vector<unsigned char> rgba = gradient(16, 16);
    Image* source = new Image();
    ASSERT_TRUE(source->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 16, 16, 8, false));
    ASSERT_TRUE(source->saveToFile(folder.dir() + "photo.jpg"));
    source->release();
    Image* photo = new Image();
    ASSERT_TRUE(photo->initWithImageFile(folder.dir() + "photo.jpg"));
    EXPECT_EQ(photo->getFileType(), Image::Format::JPG);
    EXPECT_EQ(photo->getWidth(), 16);
    EXPECT_EQ(photo->getHeight(), 16);
    // Tolerance 12 allows for lossy JPEG coding.
    EXPECT_TRUE(render_test::pixelNear(photo, 15, 15, {255, 255, 77, 255}, 12));
    EXPECT_TRUE(render_test::pixelNear(photo, 0, 15, {0, 255, 77, 255}, 12));
    photo->release();
}

TEST(ImageTest, BadInputIsRefusedAndLeavesTheImageAsItWas) {
    render_test::TempFolder folder;
    std::vector<unsigned char> png;
    const std::vector<unsigned char> rgba = gradient(4, 4);
    // The same 4 x 4 gradient is encoded in memory as PNG and as JPEG, and these bytes are then
    // cut or altered into bad files.
    ASSERT_TRUE(image_codec::encodePng(rgba.data(), 4, 4, true, png));
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(image_codec::encodeJpeg(rgba.data(), 4, 4, 90, jpeg));

    const std::string pngText(png.begin(), png.end());
    const std::string jpegText(jpeg.begin(), jpeg.end());
    // A PNG header that claims 100000 x 1 pixels (its CRC fixed up is not needed: the size is refused
    // or the CRC is; either way no decode).
    std::string huge = pngText;
    // Bytes 16..19 are the big-endian IHDR width, right after the 8-byte signature and the chunk's
    // length and type.
    huge[16] = 0;
    huge[17] = 1;
    huge[18] = static_cast<char>(0x86);
    huge[19] = static_cast<char>(0xA0);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.png", ""},
        {"one.png", "\x89"},
        {"text.png", "hello, not a picture"},
        {"signature-only.png", pngText.substr(0, 8)},
        {"truncated.png", pngText.substr(0, pngText.size() / 2)},
        {"truncated.jpg", jpegText.substr(0, 40)},
        {"marker-only.jpg", "\xFF\xD8\xFF"},
        {"huge.png", huge},
    };
    // The image starts valid: 4 x 4 RGBA, 64 bytes. Every refused load must leave its width and
    // length unchanged.
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 4, 4, 8));
    for (const Case& c : cases) {
        const std::string path = folder.write(c.name, c.bytes);
        EXPECT_FALSE(image->initWithImageFile(path)) << c.name;
        EXPECT_EQ(image->getWidth(), 4) << c.name;
        EXPECT_EQ(image->getDataLen(), 64) << c.name;
    }
    EXPECT_FALSE(image->initWithImageFile(folder.dir() + "missing.png"));
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));

    // Raw data: sizes and lengths are checked before anything is copied.
    EXPECT_FALSE(image->initWithRawData(rgba.data(), 63, 4, 4, 8));
    EXPECT_FALSE(image->initWithRawData(rgba.data(), 64, 0, 4, 8));
    EXPECT_FALSE(image->initWithRawData(rgba.data(), 64, -4, -4, 8));
    EXPECT_FALSE(image->initWithRawData(rgba.data(), 64, 4, 4, 16));
    EXPECT_FALSE(image->initWithRawData(rgba.data(), 64, 100000, 100000, 8));
    // Saving: only known extensions; a folder that does not exist fails without a crash.
    EXPECT_FALSE(image->saveToFile(folder.dir() + "picture.bmp"));
    EXPECT_FALSE(image->saveToFile(folder.dir() + "no/such/folder/picture.png"));
    image->release();

    Image* empty = new Image();
    // An image that was never initialised has no data and cannot be saved.
    EXPECT_FALSE(empty->saveToFile(folder.dir() + "empty.png"));
    EXPECT_EQ(empty->getData(), nullptr);
    empty->release();
}
