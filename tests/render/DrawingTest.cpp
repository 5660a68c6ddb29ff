// Sprites, draw nodes, programs and render textures drawn for real and read back.

#include <gtest/gtest.h>

#include "2d/DrawNode.h"
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "RenderTestSupport.h"
#include "base/Director.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/ccShaders.h"

using namespace cocos2d;
using render_test::Pixel;

namespace {

// A 4 x 2 texture: top row red, green, blue, white; bottom row opaque black except a half-transparent
// yellow last pixel.
Texture2D* makeTestTexture() {
    // Pixels are listed row by row, four bytes each in RGBA order, so 4 x 2 pixels take 32 bytes.
    // The first 16 bytes form the row that the sprite tests treat as the visible top.
    const unsigned char pixels[] = {
        255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,  // top row
        0,   0, 0, 255, 0, 0,   0, 255, 0, 0, 0,   255, 255, 255, 0,   128,  // bottom row
    };
    // The caller gets the texture holding one reference. Each test hands it to a sprite or frame
    // and then releases its own, leaving that holder as the only owner.
    Texture2D* texture = new Texture2D();
    // EXPECT is used instead of ASSERT because ASSERT cannot appear in a function that returns a
    // value. A failed init is still reported, and the caller still receives the texture object.
    EXPECT_TRUE(
        texture->initWithData(pixels, sizeof(pixels), Texture2D::PixelFormat::RGBA8888, 4, 2, Size(4, 2)));
    return texture;
}

// Every test draws through the shared Director singleton, so resetting it after each test keeps
// one test's scene and state out of the next.
class DrawingTest : public ::testing::Test {
protected:
    void TearDown() override { render_test::resetDirector(); }
};

}  // namespace

// With the anchor at the origin, position (2, 3) is the sprite's bottom-left corner, so its 4 x 2
// content covers GL x 2..5 and y 3..4.
TEST_F(DrawingTest, SpriteShowsTextureUprightAtItsPosition) {
    Texture2D* texture = makeTestTexture();
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(4, 2));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(2.0f, 3.0f);

    // The target is 8 pixels high, so image row = 7 - GL row. The sprite's top GL row 4 becomes
    // image row 3, and its bottom GL row 3 becomes image row 4.
    Image* image = render_test::drawToImage(sprite, 8, 8);
    ASSERT_NE(image, nullptr);
    // Image rows run from the top: the sprite covers x 2..5 and GL rows 3..4, i.e. image rows 3..4.
    EXPECT_TRUE(render_test::pixelNear(image, 2, 3, {255, 0, 0, 255}, 1));  // top-left: red
    // The third texel of the top row is blue, and it lands at x 2 + 2 = 4.
    EXPECT_TRUE(render_test::pixelNear(image, 4, 3, {0, 0, 255, 255}, 1));
    EXPECT_TRUE(render_test::pixelNear(image, 2, 4, {0, 0, 0, 255}, 1));  // bottom-left: black
    // Half-transparent yellow over transparent black keeps its alpha; colour arrives premultiplied.
    EXPECT_TRUE(render_test::pixelNear(image, 5, 4, {128, 128, 0, 128}, 2));
    // Tolerance 0: the cleared target must stay exactly transparent one column left of the sprite
    // and one row above it.
    EXPECT_TRUE(render_test::pixelNear(image, 1, 3, {0, 0, 0, 0}, 0));  // outside
    EXPECT_TRUE(render_test::pixelNear(image, 2, 2, {0, 0, 0, 0}, 0));
    image->release();
}

TEST_F(DrawingTest, NegativeScaleFlipsAndTintColoursTheDefaultProgram) {
    Texture2D* texture = makeTestTexture();
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    // With the default centre anchor at (4, 4), the 4 x 2 sprite spans x 4-2 to 4+2 (pixels 2..5)
    // and y 4-1 to 4+1 (GL rows 3..4).
    sprite->setPosition(4.0f, 4.0f);  // anchor in the middle: covers x 2..5, y 3..4
    // Scaling by -1 on both axes mirrors around the anchor. The footprint stays the same, but the
    // top-left texel lands at the bottom-right.
    sprite->setScale(-1.0f, -1.0f);   // turned upside down and mirrored
    // The tint multiplies each texel's colour by (1, 0, 0). White becomes red, green and blue
    // become black, and alpha is unchanged.
    sprite->setColor(Color3B(255, 0, 0));

    Image* image = render_test::drawToImage(sprite, 8, 8);
    ASSERT_NE(image, nullptr);
    // The texture's top-left (red) is now bottom-right; the tint keeps red only.
    EXPECT_TRUE(render_test::pixelNear(image, 5, 4, {255, 0, 0, 255}, 1));
    // Its top-right (white) is now bottom-left, tinted red.
    EXPECT_TRUE(render_test::pixelNear(image, 2, 4, {255, 0, 0, 255}, 1));
    // Green (top row, second) is now bottom row, third from the left; tinted red it is black.
    EXPECT_TRUE(render_test::pixelNear(image, 4, 4, {0, 0, 0, 255}, 1));
    image->release();
}

TEST_F(DrawingTest, SpriteFrameRectangleAndChildTransforms) {
    Texture2D* texture = makeTestTexture();
    // The rectangle's origin (1, 0) and size 2 x 1 select texels 1 and 2 of the first row of pixel
    // data: green and blue.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(1, 0, 2, 1));  // green, blue
    texture->release();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), texture);
    // A frame without a texture is refused instead of being created empty.
    EXPECT_EQ(SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1)), nullptr);

    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // Content size comes from the frame rectangle (2 x 1), not from the whole 4 x 2 texture.
    EXPECT_EQ(sprite->getContentSize(), Size(2, 1));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(2.0f, 1.0f);
    // The parent's position adds to the child's: (1, 2) + (2, 1) puts the sprite's bottom-left at
    // GL (3, 3).
    Node* parent = Node::create();
    parent->setPosition(1.0f, 2.0f);
    parent->addChild(sprite);

    Image* image = render_test::drawToImage(parent, 8, 8);
    ASSERT_NE(image, nullptr);
    // x 3..4 on GL row 3 (image row 4): green, then blue.
    EXPECT_TRUE(render_test::pixelNear(image, 3, 4, {0, 255, 0, 255}, 1));
    EXPECT_TRUE(render_test::pixelNear(image, 4, 4, {0, 0, 255, 255}, 1));
    // x 5 is past the sprite's 2-pixel width, and image row 3 is GL row 4, above its 1-pixel
    // height.
    EXPECT_TRUE(render_test::pixelNear(image, 5, 4, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(render_test::pixelNear(image, 3, 3, {0, 0, 0, 0}, 0));
    image->release();
}

TEST_F(DrawingTest, DrawNodeSolidRectangles) {
    DrawNode* node = DrawNode::create();
    ASSERT_NE(node, nullptr);
    // drawSolidRect takes two opposite corners. This rectangle fills pixels x 1..2 and GL rows
    // 1..3.
    node->drawSolidRect(Vec2(1, 1), Vec2(3, 4), Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    // The corners come top-right first, yet the rectangle must still fill pixels x 4..5 on GL row
    // 5.
    node->drawSolidRect(Vec2(6, 6), Vec2(4, 5), Color4F(1.0f, 1.0f, 1.0f, 1.0f));  // corners swapped
    Image* image = render_test::drawToImage(node, 8, 8);
    ASSERT_NE(image, nullptr);
    // In an 8-high target, GL row 3 becomes image row 7 - 3 = 4.
    EXPECT_TRUE(render_test::pixelNear(image, 1, 4, {0, 0, 255, 255}, 0));  // GL (1, 3)
    EXPECT_TRUE(render_test::pixelNear(image, 2, 6, {0, 0, 255, 255}, 0));  // GL (2, 1)
    // Pixel x 3 has its centre at 3.5, past the rectangle's edge at 3, so it must stay empty.
    EXPECT_TRUE(render_test::pixelNear(image, 3, 6, {0, 0, 0, 0}, 0));
    EXPECT_TRUE(render_test::pixelNear(image, 5, 2, {255, 255, 255, 255}, 0));  // GL (5, 5)
    image->release();

    // clear drops all queued geometry, so the same node then draws nothing.
    node->clear();
    image = render_test::drawToImage(node, 8, 8);
    EXPECT_TRUE(render_test::pixelNear(image, 1, 4, {0, 0, 0, 0}, 0));
    image->release();
}

TEST_F(DrawingTest, DrawNodeKeepsMoreRectanglesThanOneIndexRangeHolds) {
    // 16-bit indices address 16384 rectangles of 4 vertices; the shapes after them are drawn too.
    DrawNode* node = DrawNode::create();
    // Each square adds 4 vertices, so 16384 of them take 65536 vertices, one more than the largest
    // 16-bit index 65535.
    for (int i = 0; i < 16384; ++i) node->drawSolidRect(Vec2(0, 0), Vec2(8, 8), Color4F(0, 0, 1, 1));
    // This red left half is the 16385th rectangle. Red at x 1 shows it was drawn after, and over,
    // the blue ones.
    node->drawSolidRect(Vec2(0, 0), Vec2(4, 8), Color4F(1, 0, 0, 1));
    Image* image = render_test::drawToImage(node, 8, 8);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(render_test::pixelNear(image, 1, 1, {255, 0, 0, 255}, 0));
    // x 6 lies outside the red half, so it shows blue from the earlier rectangles.
    EXPECT_TRUE(render_test::pixelNear(image, 6, 1, {0, 0, 255, 255}, 0));
    image->release();
}

TEST_F(DrawingTest, ProgramThatFailsToCompileDrawsNothing) {
    GLProgram* program = new GLProgram();
    // The vertex source is a built-in shader. Only the fragment source fails to compile, so init
    // fails and the log holds the compiler's message.
    EXPECT_FALSE(program->initWithByteArrays(ccPositionTextureColor_noMVP_vert, "void main() { nonsense }"));
    EXPECT_FALSE(program->getLog().empty());
    // Linking and updating uniforms after the failed compile must return without effect, leaving
    // the program unlinked.
    EXPECT_FALSE(program->link());
    program->updateUniforms();
    EXPECT_FALSE(program->isLinked());

    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    // The node retains the program, so after the test releases its own reference the remaining
    // count of 1 is the node's.
    node->setGLProgram(program);
    program->release();
    EXPECT_EQ(program->getReferenceCount(), 1u);  // the node's
    Image* image = render_test::drawToImage(node, 4, 4);
    ASSERT_NE(image, nullptr);
    // With the unlinked program, the red rectangle must not reach the target.
    EXPECT_TRUE(render_test::pixelNear(image, 1, 1, {0, 0, 0, 0}, 0));
    image->release();
}

TEST_F(DrawingTest, TextureRefusesBadData) {
    // 16 zero bytes are exactly one 2 x 2 RGBA8888 image. Each refused call below changes one
    // argument: null data, one byte short, zero width, negative size, no format, or a width of 1
    // << 20.
    const unsigned char pixels[16] = {};
    Texture2D* texture = new Texture2D();
    using PF = Texture2D::PixelFormat;
    EXPECT_FALSE(texture->initWithData(nullptr, 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_FALSE(texture->initWithData(pixels, 15, PF::RGBA8888, 2, 2, Size(2, 2)));  // too short
    EXPECT_FALSE(texture->initWithData(pixels, 16, PF::RGBA8888, 0, 2, Size(0, 2)));
    EXPECT_FALSE(texture->initWithData(pixels, 16, PF::RGBA8888, -2, -2, Size(2, 2)));
    EXPECT_FALSE(texture->initWithData(pixels, 16, PF::NONE, 2, 2, Size(2, 2)));
    EXPECT_FALSE(texture->initWithData(pixels, 16, PF::RGBA8888, 1 << 20, 1, Size(1, 1)));
    // Name 0 shows that none of the refused calls made a GL texture.
    EXPECT_EQ(texture->getName(), 0u);
    // RGB888 at 2 x 2 needs 12 bytes, fewer than the 16 given, and is accepted.
    EXPECT_TRUE(texture->initWithData(pixels, 16, PF::RGB888, 2, 2, Size(2, 2)));
    EXPECT_NE(texture->getName(), 0u);
    texture->release();
}

TEST_F(DrawingTest, RenderTextureRefusesBadSizes) {
    // Zero, negative and 1 << 20 sizes are refused, and so is RGB888 as a render-target format.
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(10, -1), nullptr);
    EXPECT_EQ(RenderTexture::create(1 << 20, 1), nullptr);
    EXPECT_EQ(RenderTexture::create(4, 4, Texture2D::PixelFormat::RGB888), nullptr);
    RenderTexture* target = RenderTexture::create(3, 5);
    ASSERT_NE(target, nullptr);
    // newImage reads the target back at its own size, 3 x 5.
    Image* image = target->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 5);
    // (2, 4) is the last column and row, so the whole target was cleared when it was created.
    EXPECT_TRUE(render_test::pixelNear(image, 2, 4, {0, 0, 0, 0}, 0));  // created transparent
    image->release();
}

TEST_F(DrawingTest, SpriteCreateFromFileUsesTheTextureCache) {
    render_test::TempFolder folder;
    // Red is x * 255 and green is y * 255, so all four pixels differ.
    const std::string path = render_test::writePng(folder, "dot.png", 2, 2, [](int x, int y) {
        return Pixel{x * 255, y * 255, 0, 255};
    });
    TextureCache* cache = Director::getInstance()->getTextureCache();
    ASSERT_NE(cache, nullptr);
    // Both creates use the same path as the cache key, so they share one texture object.
    Sprite* first = Sprite::create(path);
    Sprite* second = Sprite::create(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getTexture(), second->getTexture());
    EXPECT_EQ(cache->getTextureForKey(path), first->getTexture());
    EXPECT_EQ(first->getContentSize(), Size(2, 2));

    Texture2D* texture = first->getTexture();
    // held counts the cache's reference plus one from each sprite. Removing the entry must drop
    // exactly one.
    const unsigned int held = texture->getReferenceCount();
    cache->removeTextureForKey(path);
    EXPECT_EQ(cache->getTextureForKey(path), nullptr);
    EXPECT_EQ(texture->getReferenceCount(), held - 1);       // the sprites keep theirs
    // With the key gone, a new create reads the file again and builds a different texture.
    EXPECT_NE(Sprite::create(path)->getTexture(), texture);  // read again

    EXPECT_EQ(Sprite::create(folder.dir() + "missing.png"), nullptr);
    folder.write("text.png", "not a picture");
    EXPECT_EQ(Sprite::create(folder.dir() + "text.png"), nullptr);
    // Emptying the cache keeps the texture reloaded above from being left for later tests.
    cache->removeAllTextures();
}
