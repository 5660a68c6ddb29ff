/*
 * Brings up the process's single Lua state through the program's own start-up steps and adds the
 * test pieces a caller asks for, each at most once. A process-wide HostState records what has been
 * added. startScriptHost is the only function that fills that state. TestScriptHost::get calls it
 * once with every piece, and its helpers then read the same state. The natives registered for
 * scripts drive Director frames and reach the handler-reference calls from Lua.
 */
#include "TestScriptHost.h"

#include <chrono>

#include <thread>

#include "AppDelegate.h"
#include "ClientKernel.h"
#include "LuaChunks.h"
#include "ScriptStartup.h"
#include "TempFolder.h"
#include "base/Director.h"
#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "quorlink/IQuorlink.h"

namespace test_support {

namespace {

// Level 2 leaves this handler's own frame out of the traceback, and returning the message
// unchanged lets the code that ran the failing call still see the plain error.
constexpr const char* kErrorRecorder = R"(
__G__TRACKBACK__ = function(message)
    TEST_LAST_ERROR = debug.traceback(tostring(message), 2)
    return message
end
)";

// What the host has so far. It lives until the process ends, like the program's Lua state; the
// application object too, since the connection service keeps its bridge as log and worker threads may
// still write to it.
struct HostState {
    lua_State* state = nullptr;
    // Pieces already added; startScriptHost checks each flag, so a second call with the same
    // option adds nothing twice.
    ScriptHostOptions added;
    AppDelegate* application = nullptr;
};
HostState host;

int nativeRef(lua_State* L) {
    lua_pushinteger(L, makeHandlerReference(L, 1));
    return 1;
}

int nativeCall(lua_State* L) {
    // A non-integer first argument reads as 0, and every argument after it is forwarded in order,
    // e.g. call(r, 'a', 5) passes two values.
    const int handler = static_cast<int>(lua_tointeger(L, 1));
    const int argumentCount = lua_gettop(L) - 1;
    int result = 0;
    const bool called = callScriptHandler(
        handler,
        [argumentCount](lua_State* state) {
            for (int i = 0; i < argumentCount; ++i) lua_pushvalue(state, 2 + i);
            return argumentCount;
        },
        &result);
    // The call empties the stack of this function's frame only when it called something.
    lua_settop(L, 0);
    lua_pushboolean(L, called ? 1 : 0);
    lua_pushinteger(L, result);
    return 2;
}

int nativeUnref(lua_State* L) {
    releaseHandlerReference(static_cast<int>(lua_tointeger(L, 1)));
    return 0;
}

int testFrames(lua_State* L) {
    // Without an argument one frame runs, and the loop caps the count at 1000: test_frame(5000)
    // runs 1000 frames, while zero, a negative count or a non-number (read as 0) runs none.
    const lua_Integer count = lua_gettop(L) >= 1 ? lua_tointeger(L, 1) : 1;
    cocos2d::Director* director = cocos2d::Director::getInstance();
    for (lua_Integer i = 0; i < count && i < 1000; ++i) director->mainLoop(director->getAnimationInterval());
    return 0;
}

// test_frames_until(done): runs frames until done() answers true, at most 300 frames and 5 seconds;
// answers done()'s last verdict. An error in done() ends the wait with false.
int testFramesUntil(lua_State* L) {
    cocos2d::Director* director = cocos2d::Director::getInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Handlers called during a frame empty the Lua stack of this call: done() is kept in the registry.
    lua_settop(L, 1);
    const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
    auto done = [L, reference] {
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
        // A done() that raises or is not a function makes pcall fail and short-circuits to false;
        // the pop then removes the error message instead of the verdict.
        const bool ok = lua_pcall(L, 0, 1, 0) == 0 && lua_toboolean(L, -1);
        lua_pop(L, 1);
        return ok;
    };
    bool finished = done();
    // done() is asked once before any frame, so a condition that is already true returns without
    // running a frame.
    for (int i = 0; i < 300 && !finished && std::chrono::steady_clock::now() < deadline; ++i) {
        director->mainLoop(director->getAnimationInterval());
        finished = done();
    }
    luaL_unref(L, LUA_REGISTRYINDEX, reference);
    lua_pushboolean(L, finished ? 1 : 0);
    return 1;
}

const luaL_Reg kTestNatives[] = {
    {"frame", runFrameNative}, {"ref", nativeRef}, {"call", nativeCall},
    {"unref", nativeUnref},    {nullptr, nullptr},
};

void registerTestGlobals(lua_State* L) {
    lua_newtable(L);
    for (const luaL_Reg* row = kTestNatives; row->name != nullptr; ++row) {
        lua_pushcfunction(L, row->func);
        lua_setfield(L, -2, row->name);
    }
    lua_setglobal(L, "test_native");
    registerScriptGlobal(L, "test_frame", testFrames);
    registerScriptGlobal(L, "test_frames_until", testFramesUntil);
}

std::string baseName(const std::string& path) {
    // Only '/' counts as a separator: "tests/a/b.lua" gives "b.lua", a path without one comes back
    // whole, and a path ending in '/' gives an empty name.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs a chunk and leaves its single result (or the error message) on the stack; true on success.
bool callChunk(lua_State* L, const std::string& chunk) {
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0) return false;
    return lua_pcall(L, 0, 1, 0) == 0;
}

}  // namespace

lua_State* startScriptHost(const ScriptHostOptions& options) {
    // The Lua state is made only on the first call; later calls reuse it whatever their options
    // say.
    if (host.state == nullptr) host.state = startScriptEngine()->getLuaState();
    lua_State* L = host.state;
    if (options.packedScripts && !host.added.packedScripts) {
        installAssetKey(cocos2d::LuaEngine::getInstance()->getLuaStack());
        host.added.packedScripts = true;
    }
    if (options.recordErrors && !host.added.recordErrors) {
        installErrorRecorder(L);
        host.added.recordErrors = true;
    }
    if (options.application && !host.added.application) {
        host.application = new AppDelegate();
        // The kernel is initialised before it is handed over as the connection service's log, and
        // the hand-over is skipped when GetQuorlink answers null.
        host.application->getClientKernel()->init();
        if (IQuorlink* service = GetQuorlink()) service->SetLog(host.application->getClientKernel());
        host.added.application = true;
    }
    if (options.testGlobals && !host.added.testGlobals) {
        registerTestGlobals(L);
        host.added.testGlobals = true;
    }
    return L;
}

AppDelegate* hostApplication() {
    return host.application;
}

void installErrorRecorder(lua_State* L) {
    // Saving the height lets whatever luaL_dostring leaves, including an error message when the
    // text fails, be dropped so the caller's stack is unchanged.
    const int top = lua_gettop(L);
    (void)luaL_dostring(L, kErrorRecorder);
    lua_settop(L, top);
}

std::string takeLastScriptError(lua_State* L) {
    lua_getglobal(L, "TEST_LAST_ERROR");
    // lua_isstring also accepts a number, which becomes its text; nil or any other value yields an
    // empty string.
    std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, "TEST_LAST_ERROR");
    return error;
}

int runFrameNative(lua_State* L) {
    // lua_isnumber also accepts numeric strings, so "0.5" runs a half-second frame; anything else
    // falls back to 1/60 s.
    const float dt = lua_isnumber(L, 1) ? static_cast<float>(lua_tonumber(L, 1)) : 1.0f / 60.0f;
    cocos2d::Director::getInstance()->mainLoop(dt);
    return 0;
}

void writePackedText(const std::string& path, const std::string& text, unsigned char trailer) {
    const velmora::AssetKey key = velmora::assetKey();
    writeBytes(path, velmora::encodeAsset(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                          key.data(), key.size(), trailer));
}

TestScriptHost& TestScriptHost::get() {
    // A function-local static is initialised once, even with concurrent first callers; the host
    // gets every piece before the object exists, and the object is never freed.
    static TestScriptHost* const instance = [] {
        ScriptHostOptions everything;
        everything.packedScripts = true;
        everything.recordErrors = true;
        everything.application = true;
        everything.testGlobals = true;
        startScriptHost(everything);
        return new TestScriptHost();
    }();
    return *instance;
}

lua_State* TestScriptHost::state() const {
    return host.state;
}

AppDelegate& TestScriptHost::application() const {
    return *host.application;
}

CClientKernel& TestScriptHost::kernel() const {
    return *host.application->getClientKernel();
}

std::string TestScriptHost::run(const std::string& chunk) const {
    return runChunk(state(), chunk, "=test");
}

std::string TestScriptHost::eval(const std::string& expression) const {
    return evalText(state(), expression);
}

double TestScriptHost::number(const std::string& expression) const {
    lua_State* L = state();
    const int top = lua_gettop(L);
    double value = 0;
    // Only a true number type counts: number("1+2") gives 3, but number("'3'") gives 0 because a
    // string is not converted, and a failed chunk also gives 0.
    if (callChunk(L, "return " + expression) && lua_type(L, -1) == LUA_TNUMBER) value = lua_tonumber(L, -1);
    lua_settop(L, top);
    return value;
}

int TestScriptHost::reference(const std::string& expression) const {
    lua_State* L = state();
    const int top = lua_gettop(L);
    int handler = 0;
    // Stays 0 when the expression fails to compile or raises; otherwise makeHandlerReference
    // decides from the value at the top.
    if (callChunk(L, "return " + expression)) handler = makeHandlerReference(L, -1);
    lua_settop(L, top);
    return handler;
}

std::string TestScriptHost::runTestFile(const std::string& sourcePath, const std::string& folder,
                                        bool packed) const {
    lua_State* L = state();
    const std::string name = baseName(sourcePath);
    const std::string source = readFile(sourcePath);
    if (source.empty()) return "cannot read test script " + name;

    lua_pushstring(L, folder.c_str());
    lua_setglobal(L, "TEST_DIR");
    // A script of an earlier test may have replaced the recorder.
    installErrorRecorder(L);
    // Drops any error left by earlier code so that only this script's failure is reported.
    takeLastScriptError(L);
    if (!packed) return runChunk(L, source, "@" + name, true);

    // The packed copy keeps the base name inside folder: /src/t/a.lua with folder /tmp/x is
    // written to /tmp/x/a.lua.
    const std::string packedPath = folder + "/" + name;
    writePackedText(packedPath, source);
    const int top = lua_gettop(L);
    const int result = cocos2d::LuaEngine::getInstance()->executeScriptFile(packedPath.c_str());
    // Checked before the result, so a loader that leaves values behind fails the run even when the
    // script succeeded.
    if (lua_gettop(L) != top) return "executeScriptFile left the Lua stack changed";
    // Only a result of 1 counts as success; anything else reports the recorded error or, when none
    // was kept, the generic message.
    if (result == 1) return std::string();
    const std::string error = takeLastScriptError(L);
    return error.empty() ? name + " did not return true" : error;
}

void TestScriptHost::frame() const {
    kernel().pumpMessages(1.0f / 60.0f);
    cocos2d::Director::getInstance()->mainLoop(1.0f / 60.0f);
}

bool TestScriptHost::pumpUntil(const std::string& condition, Seconds timeout) const {
    return framesUntil([&] { return truth(condition); }, timeout);
}

void TestScriptHost::pauseBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace test_support
