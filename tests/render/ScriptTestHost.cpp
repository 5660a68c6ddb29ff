#include "ScriptTestHost.h"

#include <fstream>
#include <iterator>

#include "AppDelegate.h"
#include "LuaRegistration.h"
#include "base/Director.h"
#include "base/ScriptSupport.h"
#include "lua/LuaEngine.h"
#include "lua/LuaModuleRegister.h"
#include "lua/LuaStack.h"

namespace render_test {

namespace {

AppDelegate* g_application = nullptr;

int testFrame(lua_State* L) {
    const lua_Integer count = lua_gettop(L) >= 1 ? lua_tointeger(L, 1) : 1;
    cocos2d::Director* director = cocos2d::Director::getInstance();
    for (lua_Integer i = 0; i < count && i < 1000; ++i) director->mainLoop(director->getAnimationInterval());
    return 0;
}

constexpr const char* kTraceback = R"(
__G__TRACKBACK__ = function(message)
    TEST_LAST_ERROR = debug.traceback(tostring(message), 2)
    return message
end
)";

}  // namespace

lua_State* startScriptHost() {
    static lua_State* state = [] {
        // Made first: it adds the render layer's bindings that lua_module_register then registers.
        g_application = new AppDelegate();
        cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
        cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_module_register(L);
        registerCustomLuaFunctions();
        lua_pushcfunction(L, testFrame);
        lua_setglobal(L, "test_frame");
        engine->executeString(kTraceback);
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
    std::ifstream in(std::string(RENDER_TEST_SOURCE_DIR) + "/lua/" + name, std::ios::binary);
    if (!in) return "cannot read test script " + name;
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    lua_pushstring(L, folder.c_str());
    lua_setglobal(L, "TEST_DIR");
    lua_pushnil(L);
    lua_setglobal(L, "TEST_LAST_ERROR");
    const int top = lua_gettop(L);

    std::string failure;
    if (luaL_loadbuffer(L, source.data(), source.size(), name.c_str()) != 0) {
        failure = lua_tostring(L, -1);
    } else {
        lua_getglobal(L, "__G__TRACKBACK__");
        lua_insert(L, -2);
        if (lua_pcall(L, 0, 1, -2) != 0) {
            lua_getglobal(L, "TEST_LAST_ERROR");
            failure = lua_isstring(L, -1) ? lua_tostring(L, -1) : "error without a message";
            lua_pop(L, 1);
        } else if (!(lua_isboolean(L, -1) && lua_toboolean(L, -1))) {
            failure =
                name + " returned " + (lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1));
        }
    }
    lua_settop(L, top);
    return failure;
}

}  // namespace render_test
