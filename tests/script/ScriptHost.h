#pragma once

// The test host of the script suite: the shared test script host started with the asset key
// in force and the error recorder, plus a few test-only globals:
//
//   TEST_DIR                a temporary folder of the current test (set by the test)
//   test_native.ref(v)      makeHandlerReference of v
//   test_native.call(ref, ...) callScriptHandler: returns whether it called, and the integer result
//   test_native.unref(ref)  releaseHandlerReference
//   test_native.frame([dt]) runs one Director frame (scheduler, actions, autorelease pool)
//
// Lua test scripts are packed into the encrypted asset form and run with LuaEngine::executeScriptFile,
// so that they go through the same loader as the game's scripts. A script passes when it returns true;
// an error raised inside it is kept by __G__TRACKBACK__ with its traceback and reported.

#include <string>

#include "lua/LuaHeaders.h"

namespace scripttest {

/// Starts the engine once (idempotent) and returns the Lua state.
lua_State* startScriptHost();

/// Packs the named script of the suite's lua/ folder into `folder` and runs it. Returns an empty text
/// when it returned true, else what went wrong.
std::string runTestScript(const std::string& name, const std::string& folder);

/// Packs a text into the encrypted asset form under the asset key in force and writes it to `path`.
void writePackedText(const std::string& path, const std::string& text, unsigned char trailer = 0);

/// The last error that __G__TRACKBACK__ kept (empty when none); clears it.
std::string takeLastScriptError();

}  // namespace scripttest
