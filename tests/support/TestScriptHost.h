#pragma once

// The one script host of the test programs, benchmarks and fuzz targets: the process's one Lua state
// brought up by the program's own start-up steps (startScriptEngine, installAssetKey), plus the
// test-only pieces that callers ask for.
//
// Two ways in, one host:
//   startScriptHost(options)  the Lua state, with the pieces `options` ask for added (lean callers:
//                             benchmarks, fuzz targets, native class tests);
//   TestScriptHost::get()     the host with every piece, and helpers to run Lua text and drive frames
//                             (the script, render and bridge suites).
//
// Main thread only. The host lives until the process ends, like the program's Lua state.

#include <chrono>
#include <string>

#include "lua/LuaHeaders.h"

class AppDelegate;
class CClientKernel;

namespace test_support {

/// Pieces added to the program's start-up. A later call adds what an earlier one did not ask for; nothing
/// is taken away again.
struct ScriptHostOptions {
    /// Puts the program's asset key and sign in force (start-up's installAssetKey), so that scripts in the
    /// packed asset form load.
    bool packedScripts = false;
    /// Defines __G__TRACKBACK__ so that it keeps the last error with its traceback in TEST_LAST_ERROR
    /// (see installErrorRecorder).
    bool recordErrors = false;
    /// Makes the application object, as the program does before it starts: it owns the connection bridge
    /// (made the connection service's log, as at start-up), the pixel holder and the BMP texture map that
    /// global functions reach through AppDelegate::getDelegate.
    bool application = false;
    /// Test-only globals:
    ///   test_native.ref(v)          makeHandlerReference of v
    ///   test_native.call(ref, ...)  callScriptHandler: whether it called, and the integer result
    ///   test_native.unref(ref)      releaseHandlerReference
    ///   test_native.frame([dt])     one Director frame of dt seconds (1/60 when not a number)
    ///   test_frame([n])             n Director frames (default 1) of the animation interval each
    ///   test_frames_until(done)     frames until done() answers true (at most 300 frames and 5 seconds);
    ///                               answers whether it did
    bool testGlobals = false;
};

/// Starts the host once per process, adds what `options` ask for, and returns the Lua state.
lua_State* startScriptHost(const ScriptHostOptions& options = {});

/// The application object of the host; null until a start asked for it.
AppDelegate* hostApplication();

/// (Re)defines __G__TRACKBACK__ as the error recorder: it keeps tostring(message) with its traceback in
/// TEST_LAST_ERROR and returns the message. Scripts may replace __G__TRACKBACK__; this puts it back.
void installErrorRecorder(lua_State* L);

/// The error the recorder last kept (empty when none); clears it.
std::string takeLastScriptError(lua_State* L);

/// A native for scripts: runs one Director frame (scheduler, actions, then the autorelease pool) of
/// argument 1 seconds, 1/60 when it is not a number.
int runFrameNative(lua_State* L);

/// Packs a text into the encrypted asset form under the asset key in force and writes it to `path`.
void writePackedText(const std::string& path, const std::string& text, unsigned char trailer = 0);

using Seconds = std::chrono::duration<double>;

/// Generous: CI may run on two busy cores under sanitizers.
inline constexpr Seconds kWait{20.0};

/// The host with every piece of ScriptHostOptions, and the helpers of the suites that run Lua.
class TestScriptHost {
public:
    /// The host (started on first use).
    static TestScriptHost& get();

    lua_State* state() const;
    AppDelegate& application() const;
    /// The application's connection bridge, the connection service's log.
    CClientKernel& kernel() const;

    /// Runs a chunk; answers the Lua error with its traceback, empty when it ran through.
    [[nodiscard]] std::string run(const std::string& chunk) const;
    /// Evaluates an expression and gives tostring of its value ("<error: ...>" on an error).
    std::string eval(const std::string& expression) const;
    /// Evaluates an expression as a number (0 on an error or a non-number).
    double number(const std::string& expression) const;
    /// True when the expression evaluates to true.
    bool truth(const std::string& expression) const { return eval(expression) == "true"; }
    /// A new handler reference for the value of the expression (0 when it is not a function).
    int reference(const std::string& expression) const;

    /// Runs a Lua test file with the global TEST_DIR set to `folder`. A packed run writes it in the asset
    /// form into `folder` and runs it with LuaEngine::executeScriptFile, through the game's loader; a plain
    /// run compiles the text. Empty when it returned true, else what went wrong (the error with its
    /// traceback, or what it returned).
    std::string runTestFile(const std::string& sourcePath, const std::string& folder, bool packed) const;

    /// One frame as the program runs it: the bridge's pump, then the Director's frame of 1/60 s
    /// (autorelease pool drained).
    void frame() const;
    /// Runs frames until `condition` (a Lua expression) is true or `timeout` has passed.
    bool pumpUntil(const std::string& condition, Seconds timeout = kWait) const;
    /// Runs frames until the native predicate is true or `timeout` has passed; bounded in count too.
    template <typename Predicate>
    bool framesUntil(Predicate predicate, Seconds timeout = kWait) const;

private:
    TestScriptHost() = default;
    static void pauseBriefly();  // yields the CPU for about a millisecond between frames
};

template <typename Predicate>
bool TestScriptHost::framesUntil(Predicate predicate, Seconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (int round = 0; round < 200000; ++round) {
        frame();
        if (predicate()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pauseBriefly();
    }
    return false;
}

}  // namespace test_support
