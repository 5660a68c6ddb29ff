/*
 * Checks that ConfigParser reads the init_cfg members and the top-level strings of a JSON config
 * file, and falls back to its defaults whenever the file cannot serve: missing, unparsable, not an
 * object, too deep, or a folder. A member of the wrong kind or out of range keeps its own default,
 * while good members beside it are still taken. Each readConfig call starts again from the
 * defaults, so nothing from an earlier good file survives a later read.
 */
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "shell/ConfigParser.h"

using test_support::TempFolder;

namespace {

// The values a parser holds when no usable config was read, including an empty JSON object as its
// document.
void expectDefaults(const ConfigParser& parser) {
    EXPECT_EQ(parser.getConsolePort(), 6010);
    EXPECT_EQ(parser.getUploadPort(), 6020);
    EXPECT_TRUE(parser.isLandscape());
    EXPECT_EQ(parser.getEntryFile(), "base/src/main.lua");
    EXPECT_EQ(parser.getInitViewSize().width, 960.0f);
    EXPECT_EQ(parser.getInitViewSize().height, 640.0f);
    EXPECT_TRUE(parser.getDocument().IsObject());
}

// "name" is not a setting and must be passed over; assetKey and server sit at the top level,
// outside init_cfg.
const char* const kFullConfig = R"({
  "init_cfg": {
    "width": 1280, "height": 720, "isLandscape": false, "entry": "src/start.lua",
    "consolePort": 7010, "uploadPort": 7020, "name": "ignored"
  },
  "assetKey": "0123456789abcdef",
  "server": { "host": "127.0.0.1" }
})";

TEST(ConfigParser, ReadsEveryMember) {
    TempFolder folder;
    ConfigParser parser;
    ASSERT_TRUE(parser.readConfig(folder.write("config.json", kFullConfig)));
    EXPECT_EQ(parser.getConsolePort(), 7010);
    EXPECT_EQ(parser.getUploadPort(), 7020);
    EXPECT_FALSE(parser.isLandscape());
    EXPECT_EQ(parser.getEntryFile(), "src/start.lua");
    EXPECT_EQ(parser.getInitViewSize().width, 1280.0f);
    EXPECT_EQ(parser.getInitViewSize().height, 720.0f);
    EXPECT_TRUE(parser.getLastError().empty());

    std::string key;
    // getString reads top-level members only, and only those that are strings.
    EXPECT_TRUE(parser.getString("assetKey", &key));
    EXPECT_EQ(key, "0123456789abcdef");
    EXPECT_FALSE(parser.getString("server", &key));  // not a string
    EXPECT_FALSE(parser.getString("absent", &key));
    EXPECT_STREQ(parser.getDocument()["server"]["host"].GetString(), "127.0.0.1");

    parser.setInitViewSize({1728, 971});
    EXPECT_EQ(parser.getInitViewSize().width, 1728.0f);
}

TEST(ConfigParser, AFileThatCannotServeGivesTheDefaults) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file at all
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"broken", "{\"init_cfg\": {\"width\": 1280,"},
        {"not json", "width=1280"},
        {"array", "[1280, 720]"},
        {"text", "\"config\""},
        {"deep", nullptr},  // filled below
    };
    // 100000 levels of nested arrays, which the parser must refuse and then fall back to its
    // defaults.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ConfigParser parser;
        // A good file first, so that a failing one must also drop what was read before.
        ASSERT_TRUE(parser.readConfig(folder.write("good.json", kFullConfig)));
        // The path is built before any write, so the missing case reads a file that was never
        // made.
        std::string path = folder.path() + "/config.json";
        if (c.content != nullptr) folder.write("config.json", c.content);
        if (std::string(c.name) == "deep") folder.write("config.json", deep);
        EXPECT_FALSE(parser.readConfig(path));
        EXPECT_FALSE(parser.getLastError().empty());
        expectDefaults(parser);
        std::string key;
        EXPECT_FALSE(parser.getString("assetKey", &key));
    }
}

TEST(ConfigParser, AFolderInPlaceOfTheFileGivesTheDefaults) {
    TempFolder folder;
    ConfigParser parser;
    EXPECT_FALSE(parser.readConfig(folder.path()));
    expectDefaults(parser);
}

TEST(ConfigParser, MembersOfTheWrongKindKeepTheirDefaults) {
    TempFolder folder;
    ConfigParser parser;
    // Each member is wrong in one way: text for a number, a negative height, a number for a bool,
    // an empty entry, a port above 65535 and a fractional port.
    const char* const content = R"({"init_cfg": {
        "width": "wide", "height": -3, "isLandscape": 1, "entry": "",
        "consolePort": 70000, "uploadPort": 6.5}})";
    EXPECT_TRUE(parser.readConfig(folder.write("config.json", content)));
    expectDefaults(parser);

    const char* const halfGood = R"({"init_cfg": {"width": 800.9, "height": 1e300, "uploadPort": 8080}})";
    EXPECT_TRUE(parser.readConfig(folder.write("config.json", halfGood)));
    // 800.9 is cut to 800, while 1e300 is out of range and leaves the height at 640.
    EXPECT_EQ(parser.getInitViewSize().width, 800.0f);
    EXPECT_EQ(parser.getInitViewSize().height, 640.0f);
    EXPECT_EQ(parser.getUploadPort(), 8080);

    // An init_cfg that is not an object, and an empty document, both leave every setting at its
    // default, even straight after the half-good file.
    EXPECT_TRUE(parser.readConfig(folder.write("config.json", R"({"init_cfg": 5})")));
    expectDefaults(parser);
    EXPECT_TRUE(parser.readConfig(folder.write("config.json", "{}")));
    expectDefaults(parser);
}

}  // namespace
