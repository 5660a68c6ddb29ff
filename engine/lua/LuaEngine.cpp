/*
 * Keeps one LuaEngine per process and forwards each script request to the LuaStack it owns.
 * getInstance builds the engine lazily, and destroyInstance detaches it from ScriptEngineManager
 * before deleting it, so a later getInstance builds a fresh one. Scheduled and global calls write
 * their integer result into a local that starts at 0.
 */
#include "lua/LuaEngine.h"

#include <cstdlib>

#include "base/Log.h"
#include "base/Ref.h"
#include "lua/LuaBinding.h"
#include "lua/LuaStack.h"
#include "lua/tolua_fix.h"

namespace cocos2d {

namespace {

LuaEngine* instance = nullptr;

}  // namespace

LuaEngine* LuaEngine::getInstance() {
    if (instance == nullptr) {
        // The static guard below is initialised only on the first call, so an engine rebuilt after
        // destroyInstance does not register a second exit hook.
        instance = new LuaEngine();
        // Close the state when the process ends, so that modules holding native memory (cjson's buffer)
        // release it; objects destroyed after that find no script engine and need none.
        static const bool closeAtExit = std::atexit([] { destroyInstance(); }) == 0;
        (void)closeAtExit;
    }
    return instance;
}

void LuaEngine::destroyInstance() {
    if (instance == nullptr) return;
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    // Only an engine that is current is removed, so another engine set as current stays in place.
    if (manager->getScriptEngine() == instance) manager->removeScriptEngine();
    delete instance;
    instance = nullptr;
}

LuaEngine::LuaEngine() : _stack(LuaStack::create()) {
    if (!_stack) {
        // Without a Lua state nothing of the program can run.
        log("[LUA ERROR] cannot create the Lua state");
        std::abort();
    }
}

LuaEngine::~LuaEngine() = default;

void LuaEngine::addSearchPath(const char* path) {
    _stack->addSearchPath(path);
}

void LuaEngine::addLuaLoader(lua_CFunction loader) {
    _stack->addLuaLoader(loader);
}

void LuaEngine::removeScriptObjectByObject(Ref* object) {
    // An id of 0 marks an object scripts never saw or one already removed; resetting it makes a
    // second call do nothing.
    if (object == nullptr || object->_luaID == 0) return;
    toluafix_remove_ccobject_by_refid(_stack->getLuaState(), object->_luaID);
    object->_luaID = 0;
}

void LuaEngine::removeScriptHandler(int handler) {
    _stack->removeScriptHandler(handler);
}

int LuaEngine::executeString(const char* codes) {
    return _stack->executeString(codes);
}

int LuaEngine::executeScriptFile(const char* filename) {
    return _stack->executeScriptFile(filename);
}

int LuaEngine::executeSchedule(int handler, float dt) {
    int result = 0;
    callScriptHandler(
        handler,
        [dt](lua_State* L) {
            lua_pushnumber(L, dt);
            return 1;
        },
        &result);
    return result;
}

int LuaEngine::executeGlobalFunction(const char* functionName) {
    int result = 0;
    // A null name leaves the result at 0 without touching the state.
    if (functionName != nullptr) callScriptGlobal(functionName, nullptr, &result);
    return result;
}

}  // namespace cocos2d
