#include "TestScriptHost.h"

#include "LuaRegistration.h"
#include "base/Director.h"
#include "base/ScriptSupport.h"
#include "lua/AssetSettings.h"
#include "lua/LuaEngine.h"
#include "lua/LuaModuleRegister.h"
#include "lua/LuaStack.h"

namespace test_support {

namespace {

constexpr const char* kErrorRecorder = R"(
__G__TRACKBACK__ = function(message)
    TEST_LAST_ERROR = debug.traceback(tostring(message), 2)
    return message
end
)";

}  // namespace

lua_State* startScriptHost(const ScriptHostOptions& options) {
    static lua_State* const state = [&options] {
        cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_module_register(L);
        registerCustomLuaFunctions();
        if (options.packedScripts) useAssetKey(engine->getLuaStack());
        if (options.recordErrors) installErrorRecorder(L);
        return L;
    }();
    return state;
}

void useAssetKey(cocos2d::LuaStack* stack) {
    const std::string key = velmora::assetKeyText();
    stack->setXXTEAKeyAndSign(key.c_str(), 16, velmora::assetSign(), 16);
}

void installErrorRecorder(lua_State* L) {
    const int top = lua_gettop(L);
    (void)luaL_dostring(L, kErrorRecorder);
    lua_settop(L, top);
}

std::string takeLastScriptError(lua_State* L) {
    lua_getglobal(L, "TEST_LAST_ERROR");
    std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, "TEST_LAST_ERROR");
    return error;
}

int runFrameNative(lua_State* L) {
    const float dt = lua_isnumber(L, 1) ? static_cast<float>(lua_tonumber(L, 1)) : 1.0f / 60.0f;
    cocos2d::Director::getInstance()->mainLoop(dt);
    return 0;
}

}  // namespace test_support
