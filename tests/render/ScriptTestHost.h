#pragma once

// The script side of the image tests: the shared test script host, started once per process after the
// window exists, with the application object that owns the pixel holder and the BMP texture map.
// Test-only globals:
//
//   TEST_DIR        the current test's temporary folder (ends with "/")
//   test_frame([n]) runs n Director frames (default 1), drawing into the window
//   test_frames_until(done)
//                   runs frames until done() answers true (at most 300 frames and 5 seconds); answers
//                   whether it did
//
// Lua test scripts live in tests/render/lua/ and pass by returning true.

#include <string>

#include "lua/LuaHeaders.h"

class AppDelegate;

namespace render_test {

/// Starts the host once (idempotent) and returns the Lua state.
lua_State* startScriptHost();
/// The application object of the host.
AppDelegate* application();
/// Runs tests/render/lua/<name> with TEST_DIR set to `folder`. Empty when it returned true, else what
/// went wrong (the error with its traceback, or what it returned).
std::string runLuaTest(const std::string& name, const std::string& folder);

}  // namespace render_test
