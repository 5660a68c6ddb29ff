#include "ScriptTestHost.h"

#include <chrono>

#include "AppDelegate.h"
#include "LuaChunks.h"
#include "TempFolder.h"
#include "TestScriptHost.h"
#include "base/Director.h"

namespace render_test {

namespace {

AppDelegate* g_application = nullptr;

int testFrame(lua_State* L) {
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
        const bool ok = lua_pcall(L, 0, 1, 0) == 0 && lua_toboolean(L, -1);
        lua_pop(L, 1);
        return ok;
    };
    bool finished = done();
    for (int i = 0; i < 300 && !finished && std::chrono::steady_clock::now() < deadline; ++i) {
        director->mainLoop(director->getAnimationInterval());
        finished = done();
    }
    luaL_unref(L, LUA_REGISTRYINDEX, reference);
    lua_pushboolean(L, finished ? 1 : 0);
    return 1;
}

}  // namespace

lua_State* startScriptHost() {
    static lua_State* state = [] {
        // Made first: it adds the render layer's bindings that the host's lua_module_register then
        // registers. It lives until the process ends, like the program's.
        g_application = new AppDelegate();
        test_support::ScriptHostOptions options;
        options.recordErrors = true;
        lua_State* L = test_support::startScriptHost(options);
        lua_register(L, "test_frame", testFrame);
        lua_register(L, "test_frames_until", testFramesUntil);
        return L;
    }();
    return state;
}

AppDelegate* application() {
    startScriptHost();
    return g_application;
}

std::string runLuaTest(const std::string& name, const std::string& folder) {
    lua_State* L = startScriptHost();
    const std::string source = test_support::readFile(std::string(RENDER_TEST_SOURCE_DIR) + "/lua/" + name);
    if (source.empty()) return "cannot read test script " + name;
    lua_pushstring(L, folder.c_str());
    lua_setglobal(L, "TEST_DIR");
    test_support::takeLastScriptError(L);
    return test_support::runChunk(L, source, "@" + name, true);
}

}  // namespace render_test
