#pragma once

// Running Lua text from native test code, with the Lua stack left as it was found. Main thread only,
// on whichever state the caller passes (normally the script host's).

#include <string>

#include "lua/LuaHeaders.h"

namespace test_support {

/// Loads and runs `source` in protected mode, with the traceback added to an error. `chunkName` is
/// Lua's chunk name ("@file.lua", "=test"). Answers the error text, empty when it ran through. When
/// `mustReturnTrue` is set, a first result other than the boolean true is an error too:
/// "<name> returned <its text or type>".
std::string runChunk(lua_State* L, const std::string& source, const std::string& chunkName,
                     bool mustReturnTrue = false);

/// Runs a test harness and then a test script that records its failed checks in the global table
/// TEST_FAILURES (the harness defines it) instead of raising them. Answers the load or run error of
/// either file, then every recorded failure, one a line; empty when all passed. `scriptPath` names the
/// chunk by its file name.
std::string runHarnessScript(lua_State* L, const std::string& harnessPath, const std::string& scriptPath);

/// tostring of a Lua expression; "<error: message>" when it raises an error.
std::string evalText(lua_State* L, const std::string& expression);

}  // namespace test_support
