#pragma once

namespace cocos2d {

class Ref;

/// What the engine needs from a script engine (the Lua layer implements it as `LuaEngine`).
///
/// The engine calls it on the main thread only: when a Ref that scripts have seen is destroyed, when
/// a script-scheduled function is due, and when such a scheduled entry ends.
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;

    /// Called from `Ref::~Ref` for an object whose `_luaID` is not 0: drop every script reference to
    /// the object and clear its user datum, so scripts see a destroyed object from now on.
    virtual void removeScriptObjectByObject(Ref* object) = 0;
    /// Releases the script function kept under a handler reference (an entry of the scheduler that
    /// owned the reference has ended).
    virtual void removeScriptHandler(int handler) = 0;
    /// Runs a text of script code. Returns 0 on success, non-zero on failure.
    virtual int executeString(const char* codes) = 0;
    /// Runs a script file found through `FileUtils`. Returns the script's integer result, 0 on failure.
    virtual int executeScriptFile(const char* filename) = 0;
    /// Calls the script function of `handler` with the elapsed time `dt` (a scheduled script entry is
    /// due). Returns the function's integer result.
    virtual int executeSchedule(int handler, float dt) = 0;
};

/// Holds the process's current script engine. It does not own the engine: whoever made the engine
/// keeps it alive while it is set, and calls `removeScriptEngine` before destroying it.
/// Main thread only.
class ScriptEngineManager {
public:
    /// The single manager; it lives until the process ends.
    static ScriptEngineManager* getInstance();

    /// Makes `engine` the current one; setting the engine that is already current changes nothing.
    void setScriptEngine(ScriptEngineProtocol* engine) { _engine = engine; }
    /// The current engine, or null when none is set.
    ScriptEngineProtocol* getScriptEngine() const { return _engine; }
    /// Forgets the current engine (without destroying it).
    void removeScriptEngine() { _engine = nullptr; }

private:
    ScriptEngineManager() = default;
    ScriptEngineProtocol* _engine = nullptr;
};

}  // namespace cocos2d
