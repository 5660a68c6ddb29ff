/*
 * Starts the shared script host once, with packed scripts and error recording, and adds a global
 * test_native table of C functions that wrap handler references, handler calls and frames.
 * runTestScript packs a suite script into the asset form under the key in force, points TEST_DIR
 * at the test's folder and runs it through LuaEngine::executeScriptFile, so the script goes
 * through the game's own loader. The single lua_State, the TEST_DIR global and the last recorded
 * error are shared by every test in the process, which is why each run reinstalls the recorder and
 * clears the old error first.
 */
#include "ScriptHost.h"

#include "TestScriptHost.h"
#include "lua/LuaBinding.h"
#include "TempFolder.h"
#include "base/ScriptSupport.h"
#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"
#include "lua/LuaEngine.h"

namespace scripttest {

namespace {

int nativeRef(lua_State* L) {
    lua_pushinteger(L, makeHandlerReference(L, 1));
    return 1;
}

// Argument 1 is the handler reference; each further argument is forwarded by pushing copies of
// stack slots 2 onward. result starts at 0, which is what the second return value shows if the
// call leaves it unset.
int nativeCall(lua_State* L) {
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

const luaL_Reg kTestNatives[] = {
    {"frame", test_support::runFrameNative},
    {"ref", nativeRef},
    {"call", nativeCall},
    {"unref", nativeUnref},
    {nullptr, nullptr},
};

}  // namespace

lua_State* startScriptHost() {
    // A function-local static, so the host is built on the first call only and every later call
    // returns the same state.
    static lua_State* state = [] {
        test_support::ScriptHostOptions options;
        options.packedScripts = true;
        options.recordErrors = true;
        lua_State* L = test_support::startScriptHost(options);
        lua_newtable(L);
        // kTestNatives ends with a null row, which is what stops this loop.
        for (const luaL_Reg* row = kTestNatives; row->name != nullptr; ++row) {
            lua_pushcfunction(L, row->func);
            lua_setfield(L, -2, row->name);
        }
        lua_setglobal(L, "test_native");
        return L;
    }();
    return state;
}

void writePackedText(const std::string& path, const std::string& text, unsigned char trailer) {
    const velmora::AssetKey key = velmora::assetKey();
    test_support::writeBytes(path, velmora::encodeAsset(reinterpret_cast<const unsigned char*>(text.data()),
                                                        text.size(), key.data(), key.size(), trailer));
}

std::string takeLastScriptError() {
    return test_support::takeLastScriptError(startScriptHost());
}

std::string runTestScript(const std::string& name, const std::string& folder) {
    lua_State* L = startScriptHost();
    const std::string source = test_support::readFile(std::string(SCRIPT_TEST_SOURCE_DIR) + "/lua/" + name);
    if (source.empty()) return "cannot read test script " + name;
    const std::string packed = folder + "/" + name;
    writePackedText(packed, source);

    lua_pushstring(L, folder.c_str());
    lua_setglobal(L, "TEST_DIR");
    // A script of an earlier test may have replaced the recorder.
    test_support::installErrorRecorder(L);
    // Drops any error left by an earlier test, so the error read after the run belongs to this
    // script.
    takeLastScriptError();
    const int top = lua_gettop(L);
    const int result = cocos2d::LuaEngine::getInstance()->executeScriptFile(packed.c_str());
    // A run must leave the Lua stack as it found it; a leftover value would shift the stack
    // indices seen by the next test.
    if (lua_gettop(L) != top) return "executeScriptFile left the Lua stack changed";
    // A result of 1 is taken as the script having returned true.
    if (result == 1) return std::string();
    const std::string error = takeLastScriptError();
    return error.empty() ? name + " did not return true" : error;
}

}  // namespace scripttest
