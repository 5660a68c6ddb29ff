// The Lua test scripts of lua/, each packed and run by the real script stack.

#include <gtest/gtest.h>

#include "TestScriptHost.h"
#include "TempFolder.h"

namespace {

using test_support::TempFolder;

// Each parameter is the file name of one script in the suite's lua folder.
class ScriptSuite : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptSuite, ScriptReturnsTrue) {
    TempFolder folder;
    EXPECT_EQ(test_support::TestScriptHost::get().runTestFile(
                  std::string(SCRIPT_TEST_SOURCE_DIR) + "/lua/" + GetParam(), folder.path(), true),
              "");
}

// The name generator keeps the text before the first dot, so "scheduler.lua" runs as
// Lua/ScriptSuite.ScriptReturnsTrue/scheduler; an empty answer from runTestFile means the script
// passed.
INSTANTIATE_TEST_SUITE_P(Lua, ScriptSuite,
                         ::testing::Values("registration.lua", "handlers.lua", "objects.lua",
                                           "scheduler.lua"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
