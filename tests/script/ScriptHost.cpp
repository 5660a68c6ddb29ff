#include "ScriptHost.h"

#include <fstream>
#include <iterator>

#include "LuaApi.h"
#include "LuaRegistration.h"
#include "TempFolder.h"
#include "base/Director.h"
#include "base/ScriptSupport.h"
#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/LuaModuleRegister.h"

namespace scripttest {

namespace {

int nativeRef(lua_State* L) {
    lua_pushinteger(L, makeHandlerReference(L, 1));
    return 1;
}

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

// Runs one Director frame of dt seconds (default 1/60): scheduler, actions, then the autorelease pool.
int nativeFrame(lua_State* L) {
    const float dt = lua_isnumber(L, 1) ? static_cast<float>(lua_tonumber(L, 1)) : 1.0f / 60.0f;
    cocos2d::Director::getInstance()->mainLoop(dt);
    return 0;
}

const luaL_Reg kTestNatives[] = {
    {"frame", nativeFrame}, {"ref", nativeRef}, {"call", nativeCall},
    {"unref", nativeUnref}, {nullptr, nullptr},
};

constexpr const char* kTraceback = R"(
__G__TRACKBACK__ = function(message)
    TEST_LAST_ERROR = debug.traceback(tostring(message), 2)
    return message
end
)";

}  // namespace

lua_State* startScriptHost() {
    static lua_State* state = [] {
        cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_module_register(L);
        registerCustomLuaFunctions();
        const std::string key = velmora::assetKeyText();
        engine->getLuaStack()->setXXTEAKeyAndSign(key.c_str(), 16, velmora::assetSign(), 16);

        lua_newtable(L);
        for (const luaL_Reg* row = kTestNatives; row->name != nullptr; ++row) {
            lua_pushcfunction(L, row->func);
            lua_setfield(L, -2, row->name);
        }
        lua_setglobal(L, "test_native");
        engine->executeString(kTraceback);
        return L;
    }();
    return state;
}

void writePackedText(const std::string& path, const std::string& text, unsigned char trailer) {
    const velmora::AssetKey key = velmora::assetKey();
    writeBytes(path, velmora::encodeAsset(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                          key.data(), key.size(), trailer));
}

std::string takeLastScriptError() {
    lua_State* L = startScriptHost();
    lua_getglobal(L, "TEST_LAST_ERROR");
    std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, "TEST_LAST_ERROR");
    return error;
}

std::string runTestScript(const std::string& name, const std::string& folder) {
    lua_State* L = startScriptHost();
    std::ifstream in(std::string(SCRIPT_TEST_SOURCE_DIR) + "/lua/" + name, std::ios::binary);
    if (!in) return "cannot read test script " + name;
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string packed = folder + "/" + name;
    writePackedText(packed, source);

    lua_pushstring(L, folder.c_str());
    lua_setglobal(L, "TEST_DIR");
    cocos2d::LuaEngine::getInstance()->executeString(kTraceback);
    takeLastScriptError();
    const int top = lua_gettop(L);
    const int result = cocos2d::LuaEngine::getInstance()->executeScriptFile(packed.c_str());
    if (lua_gettop(L) != top) return "executeScriptFile left the Lua stack changed";
    if (result == 1) return std::string();
    const std::string error = takeLastScriptError();
    return error.empty() ? name + " did not return true" : error;
}

}  // namespace scripttest
