// The QR node: its geometry, its drawing read back from the GL and decoded by zbar, and saved files,
// natively and from a Lua script run by the real script stack.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/DrawNode.h"
#include "QrDecode.h"
#include "QrNode.h"
#include "RenderTestSupport.h"
#include "TestScriptHost.h"
#include "base/AutoreleasePool.h"
#include "base/FileUtils.h"
#include "platform/Image.h"

using namespace cocos2d;

namespace {

// The base class supplies the folder and writable path. Pending frame work gets one pass before
// the base TearDown, and the autorelease pool is cleared last so objects autoreleased by the test
// are released.
class QrNodeTest : public render_test::WritableFolderTest {
protected:
    void TearDown() override {
        render_test::runFramesUntil([] { return true; });
        render_test::WritableFolderTest::TearDown();
        AutoreleasePool::getInstance()->clear();
    }
};

// Returns every text decoded from the image's RGBA bytes. An empty vector means none was found.
std::vector<std::string> decodeImage(const Image* image) {
    return test_support::decodeQrRgba(image->getData(), image->getWidth(), image->getHeight(), 16);
}

// A file that fails to load gives an empty result, just like a picture with no code in it.
std::vector<std::string> decodeFile(const std::string& path) {
    Image* image = new Image();
    std::vector<std::string> found;
    if (image->initWithImageFile(path)) found = decodeImage(image);
    image->release();
    return found;
}

// The node as its parent shows it, centred in a picture of `extent` pixels.
std::vector<std::string> decodeDrawn(QrNode* node, int extent) {
    // The node sits at its parent's origin, and the parent is moved to the picture's centre.
    Node* parent = Node::create();
    parent->addChild(node);
    parent->setPosition(extent * 0.5f, extent * 0.5f);
    Image* image = render_test::drawToImage(parent, extent, extent);
    // A failed readback gives no texts, so the caller's comparison fails instead of dereferencing
    // null.
    if (image == nullptr) return {};
    const auto found = decodeImage(image);
    image->release();
    return found;
}

}  // namespace

// At module size 5, the side of 115 units is 23 x 5. The scale of 200/115 makes the visible
// content 200 pixels.
TEST_F(QrNodeTest, GeometryOfAVersion1Node) {
    QrNode* node = QrNode::create("HELLO", 200);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->encoder().version(), 1);
    EXPECT_EQ(node->moduleSize(), 5);
    EXPECT_EQ(node->side(), 115);
    EXPECT_FLOAT_EQ(node->getScale(), 200.0f / 115.0f);
    EXPECT_NEAR(node->getContentSize().width, 200.0f, 1e-3);
    EXPECT_NEAR(node->getContentSize().height, 200.0f, 1e-3);
    Node* drawing = node->getChildByName("_@@_qr_node_name_@@_");
    ASSERT_NE(dynamic_cast<DrawNode*>(drawing), nullptr);
    // The drawing child sits at (-side/2, +side/2) = (-57.5, 57.5) and is flipped on Y, so its
    // drawing runs downward from the node's top-left corner.
    EXPECT_FLOAT_EQ(drawing->getPosition().x, -57.5f);
    EXPECT_FLOAT_EQ(drawing->getPosition().y, 57.5f);
    EXPECT_FLOAT_EQ(drawing->getScaleY(), -1.0f);
    EXPECT_FLOAT_EQ(drawing->getScaleX(), 1.0f);

    // The module size changes the units, not the visible size.
    QrNode* fine = QrNode::create("HELLO", 200, 10);
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->side(), 230);
    EXPECT_NEAR(fine->getContentSize().width * 1.0f, node->getContentSize().width, 1e-3);
    EXPECT_NEAR(fine->side() * fine->getScale(), node->side() * node->getScale(), 1e-3);
}

TEST_F(QrNodeTest, VersionRequestsAndRefusals) {
    const std::string needs4(60, 'q');  // 60 bytes at level L need version 4
    // A version-2 request too small for the text is raised to 4 when the sixth argument is true.
    // With false, the same request fails.
    QrNode* extended = QrNode::create(needs4, 100, 5, 0, 2, true, -1);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->encoder().version(), 4);
    EXPECT_EQ(QrNode::create(needs4, 100, 5, 0, 2, false, -1), nullptr);

    struct Bad {
        const char* name;
        std::string text;
        int size, moduleSize, level, version, mask;
    };
    const Bad bad[] = {
        {"empty text", "", 100, 5, 0, 0, -1},     {"size 0", "A", 0, 5, 0, 0, -1},
        {"negative size", "A", -5, 5, 0, 0, -1},  {"module size 0", "A", 100, 0, 0, 0, -1},
        {"huge size", "A", 1 << 30, 5, 0, 0, -1}, {"huge module size", "A", 100, 1 << 20, 0, 0, -1},
        {"level 4", "A", 100, 5, 4, 0, -1},       {"version 41", "A", 100, 5, 0, 41, -1},
        {"mask 8", "A", 100, 5, 0, 0, 8},         {"too long", std::string(3000, 'a'), 100, 5, 0, 0, -1},
    };
    // Each bad case changes one argument of an otherwise valid call and must return null.
    for (const Bad& b : bad) {
        EXPECT_EQ(QrNode::create(b.text, b.size, b.moduleSize, b.level, b.version, true, b.mask), nullptr)
            << b.name;
    }
}

TEST_F(QrNodeTest, DrawnNodesDecode) {
    struct Case {
        std::string text;
        int level, version, extent;
    };
    // Version 40 draws 31,000 modules: more rectangles than one batch of the draw node holds.
    const Case cases[] = {{"https://127.0.0.1:8080/velmora", 1, 0, 180},
                          {"V40 " + std::string(100, '7'), 3, 40, 400}};
    for (const Case& c : cases) {
        // The node is 20 pixels smaller than the picture, leaving a margin around it.
        QrNode* node = QrNode::create(c.text, c.extent - 20, 5, c.level, c.version, true, -1);
        ASSERT_NE(node, nullptr);
        // Decoding must find exactly the one encoded text.
        EXPECT_EQ(decodeDrawn(node, c.extent), std::vector<std::string>{c.text}) << c.version;
    }
}

TEST_F(QrNodeTest, TwoSavesWriteTwoFilesThatDecode) {
    QrNode* node = QrNode::create("SAVED BY THE NODE", 150, 4, 2, 0, true, -1);
    ASSERT_NE(node, nullptr);
    // retain keeps the node alive across frames in which the autorelease pool could free it.
    node->retain();  // kept across the frames below, as a script keeps a node past its frame
    std::vector<std::string> first, second;
    // Both saves are queued before any frame runs. Each callback receives its own full path under
    // the writable folder.
    ASSERT_TRUE(
        node->saveQrToFile("first.png", [&first](const std::string& path) { first.push_back(path); }));
    ASSERT_TRUE(
        node->saveQrToFile("second.png", [&second](const std::string& path) { second.push_back(path); }));
    ASSERT_TRUE(render_test::runFramesUntil([&] { return !first.empty() && !second.empty(); }));
    ASSERT_EQ(first, std::vector<std::string>{_folder.dir() + "first.png"});
    ASSERT_EQ(second, std::vector<std::string>{_folder.dir() + "second.png"});
    for (const std::string& path : {first[0], second[0]}) {
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(path));
        EXPECT_EQ(image->getWidth(), 150);  // the content size
        EXPECT_EQ(image->getHeight(), 150);
        image->release();
        EXPECT_EQ(decodeFile(path), std::vector<std::string>{"SAVED BY THE NODE"}) << path;
    }

    // Refused saves queue nothing and never call back.
    int calls = 0;
    // A null callback and a .gif name are both refused at once.
    EXPECT_FALSE(node->saveQrToFile("x.png", nullptr));
    EXPECT_FALSE(node->saveQrToFile("x.gif", [&calls](const std::string&) { ++calls; }));
    // Runs frames for 0.1 s with a predicate that never holds, so any queued save would have had
    // time to finish.
    render_test::runFramesUntil([] { return false; }, 0.1);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(_folder.dir() + "x.gif"));
    node->release();
}

TEST_F(QrNodeTest, FromAScript) {
    const test_support::TestScriptHost& host = test_support::TestScriptHost::get();
    // runTestFile returns an empty string when the script succeeds. The script stores its saved
    // path in the global QR_SAVED_PATH.
    ASSERT_EQ(
        host.runTestFile(std::string(RENDER_TEST_SOURCE_DIR) + "/lua/qr_node.lua", _folder.dir(), false), "");
    lua_State* L = host.state();
    lua_getglobal(L, "QR_SAVED_PATH");
    const char* path = lua_tostring(L, -1);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), _folder.dir() + "from-lua.png");
    EXPECT_EQ(decodeFile(path), std::vector<std::string>{"http://127.0.0.1:7000/from-lua"});
    // Popping the global leaves the shared Lua stack as it was found.
    lua_pop(L, 1);
}
