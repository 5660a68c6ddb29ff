// The script side of the store, folder, time and system globals and of LogAsset: Lua test scripts
// (lua/*.lua, with the class tests' harness) run by the real script stack, started as the program
// starts it.
//
// Test-only globals: TEST_FOLDER, a fresh temporary folder (also the writable path); waitLogIdle(),
// which waits (at most seconds) until the log writer has written every queued record.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

#include "CalendarTime.h"
#include "LogAsset.h"
#include "LuaChunks.h"
#include "TempFolder.h"
#include "TestScriptHost.h"
#include "base/FileUtils.h"

namespace {

using test_support::TempFolder;

std::tm fixedClock() {
    return test_support::calendarTime(2021, 8, 15, 9, 3, 7);
}

int waitLogIdle(lua_State* L) {
    lua_pushboolean(L, LogAsset::getInstance()->waitForIdle(10));
    return 1;
}

/// Runs the harness and one test script in `folder`; returns every failure it recorded, one a line.
std::string runTestScript(const std::string& name, const TempFolder& folder) {
    lua_State* L = test_support::startScriptHost();
    lua_register(L, "waitLogIdle", waitLogIdle);
    lua_pushstring(L, folder.path().c_str());
    lua_setglobal(L, "TEST_FOLDER");
    return test_support::runHarnessScript(L, std::string(CLASSES_TEST_SOURCE_DIR) + "/lua/harness.lua",
                                          std::string(LOCALFS_TEST_SOURCE_DIR) + "/lua/" + name);
}

class LocalScripts : public ::testing::Test {
protected:
    void SetUp() override {
        files->setWritablePath(folder.path());
        const char* path = ::getenv("PATH");
        savedPath = path != nullptr ? path : "";
        // No file manager here: the globals must still answer as on a desktop without one.
        ::setenv("PATH", folder.path().c_str(), 1);
        LogAsset::getInstance()->setLocalClock(fixedClock);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        EXPECT_TRUE(LogAsset::getInstance()->waitForIdle(10));
        LogAsset::getInstance()->init("", false, false);
        LogAsset::getInstance()->setLocalClock(nullptr);
    }

    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    TempFolder folder{"velmora-script"};
    std::string savedPath;
};

TEST_F(LocalScripts, StoreFolderTimeAndSystemGlobals) {
    ::testing::internal::CaptureStdout();
    const std::string report = runTestScript("globals_test.lua", folder);
    const std::string shown = "\n" + ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(report, "");
    // Only the call with exactly two texts shows a box; the box shares the engine's log with the folder
    // functions' lines. The others would have written "only one" (no title), "b: a" or ": a".
    EXPECT_NE(shown.find("\nTitle: Message\n"), std::string::npos) << shown;
    for (const char* unshown : {"only one\n", ": a\n"})
        EXPECT_EQ(shown.find(unshown), std::string::npos) << shown;
}

TEST_F(LocalScripts, LogAssetClass) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runTestScript("logasset_test.lua", folder), "");
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
