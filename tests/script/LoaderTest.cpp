// The three roads by which files reach luaLoadBuffer: the main-script lookup, require, and direct loads.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestScriptHost.h"
#include "TempFolder.h"
#include "base/FileUtils.h"
#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"

namespace {

using test_support::readBytes;
using test_support::TempFolder;
using test_support::writeBytes;
using test_support::writeFile;
using test_support::writePackedText;

// The engine singleton's one LuaStack, shared by every test.
cocos2d::LuaStack* stack() {
    return cocos2d::LuaEngine::getInstance()->getLuaStack();
}

// It packs text under a caller's 16-byte key, to make files that differ from those packed by
// writePackedText.
std::vector<unsigned char> packedWithKey(const std::string& text, const char* key16) {
    return velmora::encodeAsset(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                reinterpret_cast<const unsigned char*>(key16), 16);
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override { L = test_support::TestScriptHost::get().state(); }
    lua_State* L = nullptr;
    TempFolder folder;
};

// With both files present, every spelling of the name loads the .lua file (result 1), even the
// bare base name and the double extensions.
TEST_F(LoaderTest, MainScriptLookupPrefersLuaThenLuac) {
    const std::string base = folder / "base/src/main";
    writePackedText(base + ".lua", "return 1");
    writePackedText(base + ".luac", "return 2");
    auto* engine = cocos2d::LuaEngine::getInstance();
    struct Case {
        std::string name;
        int expected;
    };
    const std::vector<Case> withBoth = {
        {base + ".lua", 1}, {base + ".luac", 1}, {base, 1}, {base + ".luac.lua", 1}, {base + ".lua.luac", 1}};
    for (const Case& c : withBoth) EXPECT_EQ(engine->executeScriptFile(c.name.c_str()), c.expected) << c.name;

    // Once the .lua file is gone, the same names fall back to the .luac file.
    std::filesystem::remove(base + ".lua");
    EXPECT_EQ(engine->executeScriptFile((base + ".lua").c_str()), 2);
    EXPECT_EQ(engine->executeScriptFile(base.c_str()), 2);
    std::filesystem::remove(base + ".luac");
    EXPECT_EQ(engine->executeScriptFile((base + ".lua").c_str()), 0) << "a missing file gives 0";

    // Relative names go through FileUtils search paths, as start-up's "base/src/main.lua" does.
    writePackedText(base + ".luac", "return 3");
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    const std::string savedRoot = files->getDefaultResourceRootPath();
    // The root is the test binary's folder, where the build packs the demo project's own main script.
    files->setDefaultResourceRootPath(folder.path());
    files->addSearchPath(folder.path(), true);
    EXPECT_EQ(engine->executeScriptFile("base/src/main.lua"), 3);
    files->setSearchPaths(saved);
    files->setDefaultResourceRootPath(savedRoot);
}

TEST_F(LoaderTest, ScriptFileResultsAndFailuresLeaveTheStack) {
    struct Case {
        const char* source;
        int expected;
    };
    // '7' gives 7, 0.5 gives 0 and -3.7 gives -3. Empty files, chunks with no return and syntax or
    // run errors give 0. In every case the stack height is unchanged.
    const std::vector<Case> cases = {
        {"return 1", 1},
        {"return true", 1},
        {"return '7'", 7},
        {"return 0.5", 0},
        {"return nil", 0},
        {"return false", 0},
        {"return {}", 0},
        {"", 0},
        {"error('on purpose')", 0},
        {"return 1 +", 0},
        {"return -3.7", -3},
        {"local x = 1", 0},
    };
    auto* engine = cocos2d::LuaEngine::getInstance();
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = folder / ("case" + std::to_string(index++) + ".lua");
        writePackedText(path, c.source);
        const int top = lua_gettop(L);
        EXPECT_EQ(engine->executeScriptFile(path.c_str()), c.expected) << c.source;
        EXPECT_EQ(lua_gettop(L), top) << c.source;
    }
    test_support::takeLastScriptError(test_support::TestScriptHost::get().state());
}

TEST_F(LoaderTest, TextsAreCompiledAsTheyAre) {
    auto* engine = cocos2d::LuaEngine::getInstance();
    EXPECT_EQ(engine->executeString("return 5"), 5);
    EXPECT_EQ(engine->executeString("return 'x' .."), 0);
    // A null text is answered with 0 rather than being compiled.
    EXPECT_EQ(engine->executeString(nullptr), 0);
}

TEST_F(LoaderTest, BuffersNotInTheFormFailWithAMessage) {
    const std::string source = "return 40 + 2";
    const velmora::AssetKey key = velmora::assetKey();
    const auto good = velmora::encodeAsset(reinterpret_cast<const unsigned char*>(source.data()),
                                           source.size(), key.data(), key.size());
    // The sign sits in front of plain text that was never encoded, so the header alone is not
    // enough to load.
    std::string signFirst = std::string(velmora::assetSign()) + source;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {'r'}},
        {"four bytes", {'r', 'e', 't', 'u'}},
        {"plain", {source.begin(), source.end()}},
        {"starts with the sign", {signFirst.begin(), signFirst.end()}},
        {"truncated", {good.begin(), good.end() - 5}},
        {"other key", packedWithKey(source, "0123456789abcdef")},
    };
    // Each bad buffer fails with a nonzero status and leaves exactly one string naming the chunk.
    for (const Case& c : cases) {
        const int top = lua_gettop(L);
        const int status =
            stack()->luaLoadBuffer(L, reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size(), c.name);
        EXPECT_NE(status, 0) << c.name;
        ASSERT_EQ(lua_gettop(L), top + 1) << c.name;
        EXPECT_EQ(lua_type(L, -1), LUA_TSTRING) << c.name;
        EXPECT_NE(std::string(lua_tostring(L, -1)).find(c.name), std::string::npos)
            << "the chunk name is named";
        lua_pop(L, 1);
    }
    // A null pointer with a nonzero length also fails, and it also leaves one value to pop.
    EXPECT_NE(stack()->luaLoadBuffer(L, nullptr, 10, "null"), 0);
    lua_pop(L, 1);

    // The correctly packed buffer compiles, and running it returns 42.
    ASSERT_EQ(stack()->luaLoadBuffer(L, reinterpret_cast<const char*>(good.data()), good.size(), "good"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_pop(L, 1);
}

TEST_F(LoaderTest, EmptyBodyAndTheDroppedByte) {
    // L = 1: the one plaintext byte is dropped, the body is empty and compiles to an empty chunk.
    for (int trailer : {0x00, 0x5a, 0xff}) {
        const std::string path = folder / ("empty" + std::to_string(trailer) + ".lua");
        writePackedText(path, "", static_cast<unsigned char>(trailer));
        const auto bytes = readBytes(path);
        // An empty text still packs to an 8-byte file.
        ASSERT_EQ(bytes.size(), 8u);
        ASSERT_EQ(
            stack()->luaLoadBuffer(L, reinterpret_cast<const char*>(bytes.data()), bytes.size(), "empty"), 0);
        ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0);
        lua_settop(L, 1);
    }
    // Whatever the dropped byte holds, the content is the same.
    for (int trailer : {0x00, 0x01, 0x80, 0xff}) {
        const std::string path = folder / "answer.lua";
        writePackedText(path, "return 99", static_cast<unsigned char>(trailer));
        EXPECT_EQ(cocos2d::LuaEngine::getInstance()->executeScriptFile(path.c_str()), 99) << trailer;
    }
}

TEST_F(LoaderTest, TheStackKeyDecidesWhatLoads) {
    const std::string path = folder / "keyed.lua";
    writeBytes(path, packedWithKey("return 8", "0123456789abcdef"));
    auto* engine = cocos2d::LuaEngine::getInstance();
    // The file was packed under a key the stack does not hold, so loading it gives 0.
    EXPECT_EQ(engine->executeScriptFile(path.c_str()), 0);

    // Only 16 bytes of the key text are passed, matching the 16-byte key the file was packed with.
    stack()->setXXTEAKeyAndSign("0123456789abcdef!!", 16, "sign", 4);
    EXPECT_TRUE(stack()->isXXTEAEnabled());
    EXPECT_EQ(engine->executeScriptFile(path.c_str()), 8);

    stack()->setXXTEAKeyAndSign(nullptr, 0, nullptr, 0);
    EXPECT_FALSE(stack()->isXXTEAEnabled());
    EXPECT_EQ(engine->executeScriptFile(path.c_str()), 0)
        << "no key: nothing in this form loads, no plain path";

    // The default key and sign are restored so that later tests can load files made by
    // writePackedText.
    const std::string key = velmora::assetKeyText();
    stack()->setXXTEAKeyAndSign(key.c_str(), 16, velmora::assetSign(), 16);
    writePackedText(path, "return 9");
    EXPECT_EQ(engine->executeScriptFile(path.c_str()), 9);
}

TEST_F(LoaderTest, RequireTriesLuacFirst) {
    // The files cover .luac before .lua, a nested module path, an empty body, plain text, a
    // cut-short body, a too-short file and a foreign key. require.lua makes the checks, and an
    // empty string back means they all passed.
    writePackedText(folder / "both.luac", "return 'from luac'");
    writePackedText(folder / "both.lua", "return 'from lua'");
    writePackedText(folder / "only_source.lua", "return 'from lua'");
    writePackedText(folder / "pkg/sub/leaf.lua", "return 'leaf'");
    writePackedText(folder / "empty.luac", "");
    writeFile(folder / "plain.luac", "return 'plain text'");
    const auto truncated = packedWithKey("return 1", "0123456789abcdef");
    writeBytes(folder / "truncated.luac", std::vector<unsigned char>(truncated.begin(), truncated.end() - 3));
    writeBytes(folder / "tiny.luac", {1, 2, 3});
    writeBytes(folder / "otherkey.luac", truncated);

    // package.path is saved here and written back after the script run, so later tests see it
    // unchanged.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string savedPath = lua_tostring(L, -1);
    lua_pop(L, 2);
    EXPECT_EQ(test_support::TestScriptHost::get().runTestFile(
                  std::string(SCRIPT_TEST_SOURCE_DIR) + "/lua/require.lua", folder.path(), true),
              "");
    lua_getglobal(L, "package");
    lua_pushstring(L, savedPath.c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

TEST_F(LoaderTest, AddSearchPathAppendsToPackagePath) {
    stack()->addSearchPath(folder.path().c_str());
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string path = lua_tostring(L, -1);
    lua_pop(L, 2);
    // addSearchPath appends this exact entry to the end of package.path.
    const std::string entry = ";" + folder.path() + "/?.lua";
    ASSERT_GE(path.size(), entry.size());
    EXPECT_EQ(path.substr(path.size() - entry.size()), entry);
    writePackedText(folder / "searched.luac", "return 'found'");
    // The folder holds only a .luac file, yet require still finds it through the entry that ends
    // in .lua.
    EXPECT_EQ(cocos2d::LuaEngine::getInstance()->executeString("return require('searched') == 'found'"), 1);
}

}  // namespace
