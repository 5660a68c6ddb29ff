#pragma once

// The script host of the test programs, benchmarks and fuzz targets: the process's one Lua state brought
// up as the program's start-up does it (the LuaEngine as the script engine, the engine's modules, then
// the program's native API), with a few test-only pieces the callers pick.
//
// Main thread only. The host lives until the process ends, like the program's Lua state.

#include <string>

#include "lua/LuaHeaders.h"

namespace cocos2d {
class LuaStack;
}

namespace test_support {

/// What a test program adds to the plain start-up. The first start of the process decides.
struct ScriptHostOptions {
    /// Puts the program's asset key and sign in force, so that scripts in the packed asset form load.
    bool packedScripts = false;
    /// Defines __G__TRACKBACK__ so that it keeps the last error with its traceback in TEST_LAST_ERROR
    /// (see installErrorRecorder).
    bool recordErrors = false;
};

/// Starts the host once per process (later calls only answer the state) and returns the Lua state.
lua_State* startScriptHost(const ScriptHostOptions& options = {});

/// Puts the program's asset key and sign in force on `stack`.
void useAssetKey(cocos2d::LuaStack* stack);

/// (Re)defines __G__TRACKBACK__ as the error recorder: it keeps tostring(message) with its traceback in
/// TEST_LAST_ERROR and returns the message. Scripts may replace __G__TRACKBACK__; this puts it back.
void installErrorRecorder(lua_State* L);

/// The error the recorder last kept (empty when none); clears it.
std::string takeLastScriptError(lua_State* L);

/// A native for scripts: runs one Director frame (scheduler, actions, then the autorelease pool) of
/// argument 1 seconds, 1/60 when it is not a number.
int runFrameNative(lua_State* L);

}  // namespace test_support
