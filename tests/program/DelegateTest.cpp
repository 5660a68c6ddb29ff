// The application delegate driven in-process: its start-up with the real Lua engine on a packed project
// in a temporary folder, the script-error event and g_LuaErrorHandle, background and foreground with the
// background handler, and the per-frame step pumping the real connection service into scripts. Frames
// are run by hand on the Director; no window is needed. The delegate starts the script engine itself, so
// only the shared Lua helpers are used here, not the shared script host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "ClientKernel.h"
#include "lua/LuaBinding.h"
#include "LuaChunks.h"
#include "TestProject.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/FileUtils.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "base/StringObject.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "platform/Device.h"
#include "platform/MessageBox.h"
#include "quorlink/IQuorlink.h"

namespace program_test {
namespace {

using cocos2d::Director;

class Delegate : public ::testing::Test {
protected:
    void TearDown() override { shutDown(); }

    // A fresh delegate, not launched yet, on a fresh project whose main script is `mainSource` (none
    // when null).
    void prepare(const char* mainSource) {
        shutDown();
        project = std::make_unique<TestProject>();
        if (mainSource != nullptr) project->setMain(mainSource);
        cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
        files->setSearchPaths({});
        files->setDefaultResourceRootPath(project->dir());
        files->setWritablePath(project->writable());
        delegate = std::make_unique<AppDelegate>();
    }

    // prepare(mainSource), then the launch with a fresh Lua state; answers what the launch answered.
    bool launch(const char* mainSource) {
        prepare(mainSource);
        return delegate->applicationDidFinishLaunching();
    }

    void shutDown() {
        // Listeners and schedules first (they point at the delegate), then the delegate, then the state.
        Director::getInstance()->reset();
        delegate.reset();
        cocos2d::LuaEngine::destroyInstance();
        if (IQuorlink* service = GetQuorlink()) service->DispatchMessages(nullptr, 1000);
    }

    // tostring of a Lua expression, "<error: ...>" when it fails.
    std::string eval(const std::string& expression) {
        return test_support::evalText(getScriptState(), expression);
    }

    void run(const std::string& chunk) {
        const std::string error = test_support::runChunk(getScriptState(), chunk, "=test");
        if (!error.empty()) ADD_FAILURE() << "Lua error: " << error;
    }

    bool perFrameStepScheduled() const {
        return Director::getInstance()->getScheduler()->isScheduled(
            AppDelegate::UPDATE_QUORLINK_KEY, static_cast<cocos2d::Node*>(delegate.get()));
    }

    // Dispatches the script-error event with `text` as its user data (none when null).
    void scriptErrorEvent(const char* text) {
        cocos2d::__String* data = text ? cocos2d::__String::create(text) : nullptr;
        Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
            cocos2d::EVENT_MESSAGEBOX_OK_CLICKED, data);
    }

    std::unique_ptr<TestProject> project;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(Delegate, LaunchInstallsTheScriptHostBeforeTheMainScriptRuns) {
    ASSERT_TRUE(launch(R"(
        seen = { socket = type(CClientSocket), cmd = type(CCmd_Data), back = type(setbackgroundcallback),
                 cjson = type(package.preload.cjson), director = type(cc.Director) }
    )"));
    EXPECT_EQ(AppDelegate::getDelegate(), delegate.get());
    EXPECT_FLOAT_EQ(Director::getInstance()->getAnimationInterval(), 1.0f / 60.0f);
    EXPECT_EQ(cocos2d::ScriptEngineManager::getInstance()->getScriptEngine(),
              cocos2d::LuaEngine::getInstance());
    EXPECT_TRUE(cocos2d::Device::isKeepScreenOn());
    EXPECT_TRUE(cocos2d::LuaEngine::getInstance()->getLuaStack()->isXXTEAEnabled());
    // The packed main script ran, and saw the engine's modules and the native API.
    EXPECT_EQ(eval("seen.socket") + eval("seen.cmd") + eval("seen.back") + eval("seen.cjson") +
                  eval("seen.director"),
              "tabletablefunctionfunctiontable");
    EXPECT_EQ(eval("type(removebackgroundcallback)"), "function");
    EXPECT_TRUE(perFrameStepScheduled());
}

TEST_F(Delegate, ARefusedLaunchKeepsTheListenerAndTheApiButSchedulesNothing) {
    ASSERT_FALSE(launch("function g_LuaErrorHandle() handled = true return 1 end\nreturn true"));
    EXPECT_FALSE(perFrameStepScheduled());
    EXPECT_EQ(eval("type(CClientSocket)"), "table");
    scriptErrorEvent("lua_src_error");
    EXPECT_EQ(eval("handled"), "true");
    EXPECT_FALSE(Director::getInstance()->isEnding());
}

// Without its connection bridge the launch stops before the main script, and says why in one line.
TEST_F(Delegate, ALaunchWithoutTheBridgeStopsAndSaysWhy) {
    prepare("ran = true");
    delegate->clientKernel.reset();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(delegate->applicationDidFinishLaunching());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "AppDelegate: the launch stops: the connection bridge did not start\n");
    EXPECT_EQ(eval("ran"), "nil");
    EXPECT_FALSE(perFrameStepScheduled());
}

TEST_F(Delegate, AMissingMainScriptLetsTheLaunchGoOn) {
    EXPECT_TRUE(launch(nullptr));
    EXPECT_TRUE(perFrameStepScheduled());
}

// g_LuaErrorHandle decides whether the program goes on after a script error.
TEST_F(Delegate, TheScriptErrorEventAsksGLuaErrorHandle) {
    struct Case {
        const char* definition;
        bool keepsRunning;
    };
    const Case cases[] = {
        {"", false},  // no g_LuaErrorHandle
        {"g_LuaErrorHandle = 1", false},
        {"function g_LuaErrorHandle() return 1 end", true},
        {"function g_LuaErrorHandle() return true end", true},
        {"function g_LuaErrorHandle() return '1' end", true},
        {"function g_LuaErrorHandle() return 1.75 end", true},
        {"function g_LuaErrorHandle() return 2 end", false},
        {"function g_LuaErrorHandle() return 0 end", false},
        {"function g_LuaErrorHandle() return false end", false},
        {"function g_LuaErrorHandle() return 'one' end", false},
        {"function g_LuaErrorHandle() return nil end", false},
        {"function g_LuaErrorHandle() end", false},
        {"function g_LuaErrorHandle() error('handler fails') end", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("g_LuaErrorHandle: ") + c.definition);
        ASSERT_TRUE(launch(c.definition));
        lua_State* L = getScriptState();
        const int top = lua_gettop(L);
        testing::internal::CaptureStdout();
        scriptErrorEvent("lua_src_error");
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("lua_error"), std::string::npos);
        EXPECT_EQ(lua_gettop(L), top) << "the handler left the Lua stack changed";
        EXPECT_EQ(Director::getInstance()->isEnding(), !c.keepsRunning);
    }
}

TEST_F(Delegate, OtherEventsOfTheSameNameAreIgnored) {
    ASSERT_TRUE(launch("calls = 0\nfunction g_LuaErrorHandle() calls = calls + 1 return 2 end"));
    testing::internal::CaptureStdout();
    scriptErrorEvent("LUA_SRC_ERROR");
    scriptErrorEvent("lua_src_error ");
    scriptErrorEvent("");
    scriptErrorEvent(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(eval("calls"), "0");
    EXPECT_FALSE(Director::getInstance()->isEnding());
}

// A script-error box is heard only while a delegate's listener is in place: one shown before the launch
// or after the delegate has gone (its Lua state still there) is written, but consults nothing (no
// "lua_error" line) and ends nothing.
TEST_F(Delegate, ABoxBeforeTheLaunchOrAfterTheDelegateHasGoneConsultsNothing) {
    testing::internal::CaptureStdout();
    cocos2d::MessageBox("before the launch", "lua_src_error");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "lua_src_error: before the launch\n");
    EXPECT_FALSE(Director::getInstance()->isEnding());

    ASSERT_TRUE(launch("asked = 0\nfunction g_LuaErrorHandle() asked = asked + 1 return 2 end"));
    delegate.reset();
    testing::internal::CaptureStdout();
    cocos2d::MessageBox("after the delegate", "lua_src_error");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "lua_src_error: after the delegate\n");
    EXPECT_EQ(eval("asked"), "0");
    EXPECT_FALSE(Director::getInstance()->isEnding());
}

TEST_F(Delegate, BackgroundAndForegroundCallTheBackgroundHandler) {
    ASSERT_TRUE(launch("calls = {}\nfunction record(fg) table.insert(calls, tostring(fg)) end"));
    const auto calls = [&] { return eval("table.concat(calls, ',')"); };

    // Argument checks: exactly one function.
    EXPECT_EQ(eval("select('#', setbackgroundcallback(5))"), "0");
    EXPECT_EQ(eval("select('#', setbackgroundcallback(record, record))"), "0");
    EXPECT_EQ(eval("select('#', setbackgroundcallback())"), "0");
    EXPECT_EQ(delegate->backgroundHandler, 0);
    EXPECT_EQ(eval("setbackgroundcallback(record)"), "true");
    EXPECT_NE(delegate->backgroundHandler, 0);
    EXPECT_EQ(eval("select('#', setbackgroundcallback('not a function'))"), "0");

    delegate->applicationDidEnterBackground();
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    delegate->applicationWillEnterForeground();
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    EXPECT_EQ(calls(), "false,true");  // the handler kept through the refused calls

    // A failing handler ends its own call only.
    run("setbackgroundcallback(function() error('background handler fails') end)");
    delegate->applicationDidEnterBackground();
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    delegate->applicationWillEnterForeground();
    EXPECT_TRUE(Director::getInstance()->isAnimating());

    // Removed: nothing is called, the animation still stops and starts.
    run("setbackgroundcallback(record)");
    EXPECT_EQ(eval("select('#', removebackgroundcallback())"), "0");
    EXPECT_EQ(delegate->backgroundHandler, 0);
    delegate->applicationDidEnterBackground();
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    delegate->applicationWillEnterForeground();
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    EXPECT_EQ(calls(), "false,true");
}

// The per-frame step hands queued messages to scripts, at most 100 a frame, in queue order.
TEST_F(Delegate, EachFrameDeliversAtMostAHundredMessages) {
    ASSERT_TRUE(launch(R"(
        received, order = 0, true
        function onTask(code, value)
            received = received + 1
            if value ~= received % 65536 or code ~= 5 then order = false end
        end
    )"));
    lua_State* L = getScriptState();
    lua_getglobal(L, "onTask");
    const int handler = makeHandlerReference(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(handler, 0);

    IQuorlink* service = GetQuorlink();
    ASSERT_NE(service, nullptr);
    for (int i = 1; i <= 250; ++i)
        service->HandleMessage(5, handler, 5, static_cast<uint16_t>(i), nullptr, 0);

    // Frames until the first delivery, then 100, 100 and 50.
    std::vector<int> perFrame;
    int before = 0;
    for (int frame = 0; frame < 20 && before < 250; ++frame) {
        Director::getInstance()->mainLoop(1.0f / 60.0f);
        const int now = std::stoi(eval("received"));
        if (now != before || !perFrame.empty()) perFrame.push_back(now - before);
        before = now;
    }
    EXPECT_EQ(perFrame, (std::vector<int>{100, 100, 50}));
    EXPECT_EQ(eval("order"), "true");
}

}  // namespace
}  // namespace program_test
