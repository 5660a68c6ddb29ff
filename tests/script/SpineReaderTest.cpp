// The Spine file reader and the loaders that read through it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DeepJson.h"
#include "TestScriptHost.h"
#include "SpineFileReader.h"
#include "TempFolder.h"
#include "lua/AssetCodec.h"
#include "spine/SpineAtlas.h"
#include "spine/SpineExtension.h"
#include "spine/SpineSkeletonData.h"

namespace {

using test_support::TempFolder;
using test_support::writeBytes;
using test_support::writeFile;
using test_support::writePackedText;

// Counted by the Spine allocator hooks below; TearDown compares the two, so a buffer that is never
// given back fails the test.
int allocations = 0;
int releases = 0;

void* countingMalloc(size_t size) {
    ++allocations;
    return std::malloc(size);
}

void countingFree(void* pointer) {
    // Freeing null is not counted, so an spFree(nullptr) cannot hide a missing release.
    if (pointer != nullptr) ++releases;
    std::free(pointer);
}

class SpineReaderTest : public ::testing::Test {
protected:
    // The counters are zeroed for each test, and the allocators are installed before the reader so
    // that every buffer the reader hands out comes from the counting malloc.
    void SetUp() override {
        allocations = releases = 0;
        spine::spSetMalloc(countingMalloc);
        spine::spSetFree(countingFree);
        installSpineFileReader();
    }
    void TearDown() override {
        // Passing nullptr gives Spine back its default allocators before the balance is checked.
        spine::spSetMalloc(nullptr);
        spine::spSetFree(nullptr);
        EXPECT_EQ(allocations, releases) << "every buffer goes back to the Spine allocator";
    }
    TempFolder folder;
};

TEST_F(SpineReaderTest, ReadsTheContentWithTheSpineAllocator) {
    // The embedded NUL followed by "tail" shows that the length comes from the decoded size rather
    // than from the first zero byte; the text is packed with a nonzero trailer.
    const std::string content =
        std::string("{\"bones\":[{\"name\":\"root\"}]}") + std::string(1, '\0') + "tail";
    writePackedText(folder / "hero.json", content, 0xee);
    int length = -1;
    char* bytes = readDecryptedSpineFile((folder / "hero.json").c_str(), &length);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(length, static_cast<int>(content.size()));
    EXPECT_EQ(0, std::memcmp(bytes, content.data(), content.size()));
    // One allocation holds the whole content, and freeing it with spFree keeps the counts equal.
    EXPECT_EQ(allocations, 1);
    spine::spFree(bytes);
}

TEST_F(SpineReaderTest, NoContentGivesNull) {
    writeFile(folder / "plain.atlas", "hero.png\nsize: 8,8\n");
    writeFile(folder / "empty.atlas", "");
    writeBytes(folder / "tiny.atlas", {1, 2, 3, 4});
    writeBytes(folder / "other-key.atlas",
               velmora::encodeAsset(reinterpret_cast<const unsigned char*>("x"), 1,
                                    reinterpret_cast<const unsigned char*>("0123456789abcdef"), 16));
    writePackedText(folder / "nothing-inside.atlas", "");
    // A missing file, plain unpacked text, an empty file, four stray bytes, bytes packed under
    // another 16-byte key and a packed empty text must each give null with length 0 and allocate
    // nothing.
    for (const char* name : {"missing.atlas", "plain.atlas", "empty.atlas", "tiny.atlas", "other-key.atlas",
                             "nothing-inside.atlas"}) {
        int length = -1;
        EXPECT_EQ(readDecryptedSpineFile((folder / name).c_str(), &length), nullptr) << name;
        EXPECT_EQ(length, 0) << name;
    }
    // A null path together with a null length pointer must also just give null.
    EXPECT_EQ(readDecryptedSpineFile(nullptr, nullptr), nullptr);
    EXPECT_EQ(allocations, 0);
}

TEST_F(SpineReaderTest, AtlasLoader) {
    // The atlas has a leading blank line and a blank line between pages; the loader must still
    // find two pages, hero.png with head and body, and hero2.png with foot.
    writePackedText(folder / "hero.atlas",
                    "\nhero.png\nsize: 64,64\nformat: RGBA8888\nhead\n  rotate: false\n  xy: 2, 2\n"
                    "body\n  xy: 10, 2\n\nhero2.png\nsize: 32,32\nfoot\n  xy: 0, 0\n");
    const std::unique_ptr<spine::Atlas> atlas = spine::Atlas::createFromFile((folder / "hero.atlas").c_str());
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->getPages().size(), 2u);
    EXPECT_EQ(atlas->getPages()[0].name, "hero.png");
    EXPECT_EQ(atlas->getPages()[0].properties.at("size"), "64,64");
    ASSERT_EQ(atlas->getPages()[0].regions.size(), 2u);
    EXPECT_EQ(atlas->getPages()[1].regions[0].name, "foot");
    ASSERT_NE(atlas->findRegion("body"), nullptr);
    EXPECT_EQ(atlas->findRegion("body")->properties.at("xy"), "10, 2");
    // The atlas remembers the folder it was read from.
    EXPECT_EQ(atlas->getFolder(), folder.path());

    EXPECT_FALSE(spine::Atlas::createFromFile((folder / "missing.atlas").c_str()))
        << "a null read fails the load";
}

TEST_F(SpineReaderTest, SkeletonReadersReportUnreadableFiles) {
    writePackedText(folder / "hero.json",
                    R"({"skeleton": {}, "bones": [{"name": "root"}, {"name": "hip"}]})");
    // Any bytes will do for the binary reader here; it only has to get all three back after
    // decoding.
    writePackedText(folder / "hero.skel", std::string("\x01\x02\x03", 3));
    writeFile(folder / "plain.json", R"({"bones": []})");

    spine::SkeletonJson json;
    const auto data = json.readSkeletonDataFile((folder / "hero.json").c_str());
    ASSERT_TRUE(data) << json.getError();
    EXPECT_EQ(data->boneNames, (std::vector<std::string>{"root", "hip"}));

    spine::SkeletonBinary binary;
    const auto binaryData = binary.readSkeletonDataFile((folder / "hero.skel").c_str());
    ASSERT_TRUE(binaryData);
    EXPECT_EQ(binaryData->bytes.size(), 3u);

    // plain.json is readable text but not packed, so it fails with the same message as a file that
    // does not exist.
    for (const std::string name : {"plain.json", "missing.json"}) {
        const std::string path = folder / name;
        EXPECT_FALSE(json.readSkeletonDataFile(path.c_str()));
        EXPECT_EQ(json.getError(), "Unable to read skeleton file: " + path);
        EXPECT_FALSE(binary.readSkeletonDataFile(path.c_str()));
        EXPECT_EQ(binary.getError(), "Unable to read skeleton file: " + path);
    }
}

// Skeleton files nested far deeper than a call stack can follow are parsed without recursion.
TEST_F(SpineReaderTest, DeeplyNestedSkeletonJsonIsReadWithoutRecursion) {
    writePackedText(folder / "deep-bones.json", test_support::objectWithNestedArrays("bones"));
    writePackedText(folder / "deep-array.json", test_support::nestedJsonArrays());

    spine::SkeletonJson json;
    const auto data = json.readSkeletonDataFile((folder / "deep-bones.json").c_str());
    ASSERT_TRUE(data) << json.getError();
    // The deep member holds no bone objects, so the data is read and the bone list is empty.
    EXPECT_TRUE(data->boneNames.empty());

    const std::string path = folder / "deep-array.json";
    EXPECT_FALSE(json.readSkeletonDataFile(path.c_str()));
    // A top-level array is reported as invalid skeleton JSON rather than as an unreadable file.
    EXPECT_EQ(json.getError(), "Invalid skeleton JSON: " + path);
}

}  // namespace
