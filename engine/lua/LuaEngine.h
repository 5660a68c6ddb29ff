#pragma once

// LuaEngine is the engine's script engine: the single owner of the LuaStack (and so of the one Lua state)
// and the engine's way into it. Start-up makes it the current engine with
// ScriptEngineManager::setScriptEngine(LuaEngine::getInstance()).
//
// The engine calls it when an object that scripts have seen is destroyed (its user datum is cleared and
// its entries dropped), when a script-scheduled function is due, and when a scheduler entry gives back
// its handler reference. Main thread only.
//
// The instance lives until the process ends, when it is destroyed (and its state closed) at exit; a test
// may destroy it earlier with destroyInstance, and the next getInstance makes a fresh one.

#include <memory>

#include "base/ScriptSupport.h"
#include "lua/LuaHeaders.h"

namespace cocos2d {

class LuaStack;
class Ref;

class LuaEngine : public ScriptEngineProtocol {
public:
    /// The single engine, made with its stack on first use.
    static LuaEngine* getInstance();
    /// Destroys the engine and its state (forgetting it in ScriptEngineManager when it is current).
    static void destroyInstance();

    ~LuaEngine() override;
    LuaEngine(const LuaEngine&) = delete;
    LuaEngine& operator=(const LuaEngine&) = delete;

    LuaStack* getLuaStack() const { return _stack.get(); }

    /// Appends "<path>/?.lua" to package.path.
    void addSearchPath(const char* path);
    /// Adds a require searcher after the preload searcher.
    void addLuaLoader(lua_CFunction loader);

    /// Clears the object's user datum and drops its entries from the object maps; resets its Lua id.
    void removeScriptObjectByObject(Ref* object) override;
    /// Forgets the function kept under `handler`.
    void removeScriptHandler(int handler) override;
    /// Runs a text (no decryption); returns its first result by the integer-result rule (LuaStack.h),
    /// 0 when it failed. The Lua stack is left as it was.
    int executeString(const char* codes) override;
    /// Runs a script file as LuaStack::executeScriptFile does and returns its integer result.
    int executeScriptFile(const char* filename) override;
    /// Calls the function of `handler` with `dt` as callScriptHandler does (LuaBinding.h); does nothing
    /// and returns 0 when the reference names no function.
    int executeSchedule(int handler, float dt) override;
    /// Calls a global function without arguments as callScriptGlobal does (LuaBinding.h); returns its
    /// integer result, 0 when the global is not a function or the call failed.
    int executeGlobalFunction(const char* functionName);

private:
    LuaEngine();

    std::unique_ptr<LuaStack> _stack;
};

}  // namespace cocos2d
