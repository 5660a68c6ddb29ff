// velmora-pack end to end: the real program packs files that the real script stack then runs.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DeepJson.h"
#include "TestScriptHost.h"
#include "TempFolder.h"
#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"
#include "lua/LuaEngine.h"

namespace {

using test_support::readBytes;
using test_support::TempFolder;
using test_support::writeBytes;
using test_support::writeFile;

// The result of one run of the pack tool: its exit status and what it wrote to stdout and stderr.
struct Outcome {
    // Stays -1 when the tool did not exit normally, for example when a signal ended it, so a crash
    // never reads as success or as an ordinary failure code.
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen); for example it's becomes 'it'\''s'. Spaces and other shell characters in
// a path then reach the tool as one argument.
std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Builds one shell command from the tool path and the quoted arguments, sends stdout and stderr to
// files in scratch, runs it with std::system and reads both files back. Stdin comes from
// /dev/null, so a tool that tries to read input gets end of file instead of waiting.
Outcome pack(const TempFolder& scratch, const std::vector<std::string>& args) {
    std::string command = quote(VELMORA_PACK_PATH);
    for (const std::string& arg : args) command += " " + quote(arg);
    const std::string out = scratch / "stdout.txt";
    const std::string err = scratch / "stderr.txt";
    command += " >" + quote(out) + " 2>" + quote(err) + " </dev/null";
    Outcome outcome;
    const int raw = std::system(command.c_str());
    // WEXITSTATUS is only meaningful after WIFEXITED has reported a normal exit.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const auto outBytes = readBytes(out);
    const auto errBytes = readBytes(err);
    outcome.out.assign(outBytes.begin(), outBytes.end());
    outcome.err.assign(errBytes.begin(), errBytes.end());
    return outcome;
}

// Decodes under the asset key in force at the moment of the call, so an override applied before
// the call changes which files decode. A failed decode gives "<bad>", a text that no test expects
// as content.
std::string decodeFile(const std::string& path) {
    const auto bytes = readBytes(path);
    const velmora::AssetKey key = velmora::assetKey();
    velmora::MallocBytes content;
    size_t size = 0;
    if (!velmora::decodeAsset(bytes.data(), bytes.size(), key.data(), key.size(), &content, &size))
        return "<bad>";
    return std::string(reinterpret_cast<const char*>(content.get()), size);
}

class PackToolTest : public ::testing::Test {
protected:
    TempFolder scratch;  // the tool's captured output
    // Holds each test's inputs and outputs; it is kept apart from scratch so the captured output
    // files never lie inside a tree that is packed or checked.
    TempFolder work;
};

TEST_F(PackToolTest, PacksAFolderTreeThatTheScriptStackRuns) {
    writeFile(work / "game/src/main.lua",
              "package.path = GAME_SRC .. '/?.lua'\n"
              "local util = require 'lib.util'\n"
              "return util.double(21)\n");
    writeFile(work / "game/src/lib/util.lua", "return { double = function(x) return 2 * x end }\n");
    writeFile(work / "game/spine/hero.atlas", "hero.png\nsize: 8,8\nhead\n  xy: 0, 0\n");
    writeBytes(work / "game/bin/zeros.bin", std::vector<unsigned char>(300, 0));

    // Folder in, folder out: each of the four files written above must appear under packed at the
    // same relative path, which the "4 files" summary and the decodes below check.
    const Outcome outcome = pack(scratch, {work / "game", work / "packed"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("4 files"), std::string::npos) << outcome.out;
    EXPECT_EQ(decodeFile(work / "packed/spine/hero.atlas"), "hero.png\nsize: 8,8\nhead\n  xy: 0, 0\n");
    // The 300 zero bytes show that binary content, NUL bytes included, survives the round trip
    // byte for byte.
    EXPECT_EQ(decodeFile(work / "packed/bin/zeros.bin"), std::string(300, '\0'));

    // main.lua replaces package.path, so the current value is saved here and put back at the end.
    // GAME_SRC points the packed main.lua at the packed src folder, so its require finds
    // lib/util.lua there and util.double(21) gives the expected 42.
    lua_State* L = test_support::TestScriptHost::get().state();
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const std::string savedPath = lua_tostring(L, -1);
    lua_pop(L, 2);
    lua_pushstring(L, (work / "packed/src").c_str());
    lua_setglobal(L, "GAME_SRC");
    EXPECT_EQ(cocos2d::LuaEngine::getInstance()->executeScriptFile((work / "packed/src/main.lua").c_str()),
              42);
    // The restore follows an EXPECT rather than an ASSERT, so the search path is put back even
    // when the run fails, and later tests that share the host see the original.
    lua_getglobal(L, "package");
    lua_pushstring(L, savedPath.c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}

TEST_F(PackToolTest, PacksOneFileAndHonoursTheConfigKey) {
    writeFile(work / "one.lua", "return 5");
    // A single file given as input is packed to exactly the named output file.
    ASSERT_EQ(pack(scratch, {work / "one.lua", work / "out/one.lua"}).status, 0);
    EXPECT_EQ(decodeFile(work / "out/one.lua"), "return 5");

    writeFile(work / "config.json", R"({"init_cfg": {}, "asset_key": "0123456789abcdef"})");
    ASSERT_EQ(pack(scratch, {"--config", work / "config.json", work / "one.lua", work / "keyed.lua"}).status,
              0);
    // The 16-character key in config.json is used instead of the default, so decoding under the
    // default key fails until the same key is applied as an override.
    EXPECT_EQ(decodeFile(work / "keyed.lua"), "<bad>") << "packed under the project's key, not the default";
    ASSERT_TRUE(velmora::applyAssetKeyOverride("0123456789abcdef"));
    EXPECT_EQ(decodeFile(work / "keyed.lua"), "return 5");
    // Puts the default key back so that later tests decode under it.
    velmora::resetAssetKeyToDefault();

    // An over-long key must be refused before anything is written: the run fails, stderr does not
    // echo the key text, and never.lua is not created.
    writeFile(work / "bad.json", R"({"asset_key": "my-secret-key-that-is-too-long"})");
    const Outcome bad = pack(scratch, {"--config", work / "bad.json", work / "one.lua", work / "never.lua"});
    EXPECT_NE(bad.status, 0);
    EXPECT_EQ(bad.err.find("my-secret"), std::string::npos) << "the key is never printed";
    EXPECT_FALSE(std::filesystem::exists(work / "never.lua"));
}

// Config files nested far deeper than a call stack can follow are read without recursion: an object with
// a deep member packs under the default key, a deep array is refused as not an object.
TEST_F(PackToolTest, DeeplyNestedConfigFilesAreReadWithoutRecursion) {
    writeFile(work / "one.lua", "return 5");
    writeFile(work / "deep-member.json", test_support::objectWithNestedArrays("levels"));
    writeFile(work / "deep-array.json", test_support::nestedJsonArrays());
    writeFile(work / "deep-unclosed.json", std::string(test_support::kDeepJsonLevels, '['));

    const Outcome member =
        pack(scratch, {"--config", work / "deep-member.json", work / "one.lua", work / "a.lua"});
    EXPECT_EQ(member.status, 0) << member.err;
    EXPECT_EQ(decodeFile(work / "a.lua"), "return 5");
    // Both a deep array and an unclosed run of brackets must fail with the same message as any
    // config that is not an object.
    for (const char* name : {"deep-array.json", "deep-unclosed.json"}) {
        const Outcome refused = pack(scratch, {"--config", work / name, work / "one.lua", work / "b.lua"});
        EXPECT_NE(refused.status, 0) << name;
        EXPECT_NE(refused.err.find("not a JSON object"), std::string::npos) << name << ": " << refused.err;
    }
}

TEST_F(PackToolTest, RefusalsAndErrors) {
    writeFile(work / "in/a.lua", "return 1");
    writeFile(work / "in/sub/b.lua", "return 2");
    writeFile(work / "single.lua", "return 3");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;  // part of what stderr says
    };
    // Each case must exit non-zero with its message in stderr. The two respellings
    // ("in/../single.lua" and "in/") must be found to be the same as their plain forms.
    const std::vector<Case> cases = {
        {"same file", {work / "single.lua", work / "single.lua"}, "same"},
        {"same file through another spelling", {work / "single.lua", work / "in/../single.lua"}, "same"},
        {"same folder", {work / "in", work / "in/"}, "same"},
        {"output inside input", {work / "in", work / "in/sub/out"}, "contain one another"},
        {"input inside output", {work / "in/sub", work / "in"}, "contain one another"},
        {"missing input", {work / "nothing", work / "out2"}, "does not exist"},
        {"folder onto a file", {work / "in", work / "single.lua"}, "is a file"},
        {"file onto a folder", {work / "single.lua", work / "in"}, "is a folder"},
        {"unknown option", {"--fast", work / "single.lua", work / "x.lua"}, "unknown option"},
        {"one path only", {work / "single.lua"}, "usage"},
        {"no paths", {}, "usage"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = pack(scratch, c.args);
        EXPECT_NE(outcome.status, 0) << c.name;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.name << ": " << outcome.err;
    }
    // Nothing was touched.
    EXPECT_EQ(readBytes(work / "single.lua"),
              std::vector<unsigned char>({'r', 'e', 't', 'u', 'r', 'n', ' ', '3'}));
    EXPECT_EQ(readBytes(work / "in/a.lua").size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(work / "in/sub/out"));
    EXPECT_FALSE(std::filesystem::exists(work / "x.lua"));

    // Help is not an error: it exits with status 0 and prints the usage line on stdout rather than
    // stderr.
    const Outcome help = pack(scratch, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: velmora-pack INPUT OUTPUT"), std::string::npos);
}

}  // namespace
