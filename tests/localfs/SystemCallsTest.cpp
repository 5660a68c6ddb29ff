// The wall clock, the emoji test and the file manager's launch (against a stand-in xdg-open on the
// search path, which records the arguments it was given).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "SystemCalls.h"
#include "TempFolder.h"

namespace {

using test_support::TempFolder;

// Bracketed by the precise real-time clock: std::time reads the coarse clock, which may still show the
// previous second for a few milliseconds after the precise clock has moved on.
int64_t realTimeMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(SystemCalls, CurrentTimeIsTheEpochClockInMilliseconds) {
    const int64_t before = realTimeMillis();
    const int64_t millis = currentTimeMillis();
    const int64_t after = realTimeMillis();
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, after);
    const TimeOfDay now = localTimeOfDay();
    EXPECT_EQ(now.microseconds % 1000, 0);
    EXPECT_LT(now.microseconds, 1000000);
}

TEST(SystemCalls, ContainEmojiFindsTheSymbolRangesAndPairs) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"ab\u00A9cd", true},
        {"ab\u00AE", true},
        {"x\u2600y", true},
        {"\u2B06", true},
        {"\u2934", true},
        {"\u3299", true},
        {"\u303D", true},
        {"hi \U0001F600 there", true},
        {"\U0001D000", true},
        {"\U0001F77F", true},
        {"plain letters", false},
        {"", false},
        {"only \U0001F914 here", false},
        {"\u2000", false},
        {"\u27FF", true},
        {"\u2800", false},
        {"\u4E2D\u6587", false},
        {"\xF0\x9F\x98", false},  // cut-off sequence: not UTF-8
        {"\xC3\x28", false},
    };
    for (const Case& c : cases) EXPECT_EQ(containEmoji(c.text), c.expected) << c.text;
}

// Sets PATH for the scope of the object.
class SearchPath {
public:
    explicit SearchPath(const std::string& value) {
        const char* old = ::getenv("PATH");
        _old = old != nullptr ? old : "";
        ::setenv("PATH", value.c_str(), 1);
    }
    ~SearchPath() { ::setenv("PATH", _old.c_str(), 1); }

private:
    std::string _old;
};

TEST(SystemCalls, TheFileManagerGetsTheTextAsOneArgumentWithoutAShell) {
    TempFolder folder("velmora-open");
    const std::string record = folder / "args";
    // It sees only its own folder on the search path, so it writes with the shell's built-ins alone;
    // "end" marks a finished record.
    const std::string launcher =
        folder.write("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" end > \"" + record + "\"\n");
    ASSERT_EQ(::chmod(launcher.c_str(), 0755), 0);
    const std::string text = "/some folder/it's \"here\"; touch " + folder / "injected" + " $(id) `id` *";
    {
        SearchPath path(folder / "bin");
        EXPECT_TRUE(openFileManager(text));
    }
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < 4 || got.substr(got.size() - 4) != "end|") {
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        got = test_support::readFile(record);
    }
    EXPECT_EQ(got, "1|" + text + "|end|");
    EXPECT_FALSE(std::filesystem::exists(folder / "injected"));
}

TEST(SystemCalls, NoFileManagerOnTheSearchPathIsReported) {
    TempFolder folder("velmora-open");
    SearchPath path(folder.path());
    EXPECT_FALSE(openFileManager("/tmp"));
}

}  // namespace
