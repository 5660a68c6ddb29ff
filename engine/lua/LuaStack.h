#pragma once

// LuaStack owns the one Lua state of the engine's Lua engine and runs everything in it.
//
// After initialisation the state has the standard libraries, tolua++ and the binding layer's registries
// (tolua_fix.h), the encrypted `require` searcher (LuaLoader.h) in package.loaders, and the GLOBAL TABLE LEFT
// ON THE LUA STACK: class registrations that follow (tolua_cclass) store their class tables into the table
// at the top of the stack, which is then the global table.
//
// Every chunk read from a file passes luaLoadBuffer, which decodes the encrypted asset form under the key
// set with setXXTEAKeyAndSign; texts run with executeString are compiled as they are.
//
// Integer-result rule (executeFunction, executeFunctionByHandler, executeScriptFile): the first result of a
// call reads as an integer: a number, or a text that reads as a number, with its fraction cut off (NaN gives
// 0, values beyond the int range give INT_MIN or INT_MAX); a boolean gives 1 or 0; anything else gives 0;
// a failed call gives 0.
//
// Main thread only. The stack object owns its state and closes it when destroyed; it never logs the key.

#include <cstddef>
#include <memory>
#include <string>

#include "lua/LuaHeaders.h"

namespace cocos2d {

class Ref;

class LuaStack {
public:
    /// A new initialised stack; null when no Lua state could be made.
    static std::unique_ptr<LuaStack> create();
    /// The stack that owns `L` (or a thread of it); null when none.
    static LuaStack* fromState(lua_State* L);

    ~LuaStack();
    LuaStack(const LuaStack&) = delete;
    LuaStack& operator=(const LuaStack&) = delete;

    lua_State* getLuaState() const { return _state; }

    /// Appends "<path>/?.lua" to package.path.
    void addSearchPath(const char* path);
    /// Inserts a searcher into package.loaders right after the preload searcher (position 2).
    void addLuaLoader(lua_CFunction loader);

    /// Compiles and runs a text (no decryption). Returns its first result by the integer-result rule.
    /// Leaves the stack as it was found.
    int executeString(const char* codes);

    /// Runs a script file. The name is stripped of ".luac" (cut at its last occurrence) or else of a
    /// trailing ".lua"; then name + ".lua", then name + ".luac" is taken when FileUtils finds it, else the
    /// stripped name alone. The file is read whole and loaded with luaLoadBuffer; no data or a load failure
    /// gives 0 (the message is logged), otherwise the chunk runs without arguments and its first result
    /// gives the integer result. Leaves the stack as it was found.
    int executeScriptFile(const char* filename);

    /// Calls the function that lies below `numArgs` arguments on the stack, protected, with the global
    /// __G__TRACKBACK__ as message handler when that is a function (looked up when the call begins).
    /// Without one the error is logged. When the handler itself raises an error, the error it was handed
    /// is logged, then "__G__TRACKBACK__ failed: " and the handler's error. Pops the function, the
    /// arguments and what the call left, and returns the integer result.
    int executeFunction(int numArgs);

    /// Pushes the function of `handler`, places it below the `numArgs` arguments already pushed, calls it
    /// as executeFunction does and then EMPTIES the Lua stack, whether or not the call succeeded (also when
    /// the reference names no function, in which case nothing is called). Returns the integer result.
    int executeFunctionByHandler(int handler, int numArgs);

    /// Pushes the function kept under `handler` and returns true; pushes nothing and returns false when
    /// the reference names no function.
    bool pushFunctionByHandler(int handler);
    /// Forgets the function kept under `handler`.
    void removeScriptHandler(int handler);

    void pushInt(int value);
    void pushFloat(float value);
    void pushLong(long value);
    void pushBoolean(bool value);
    void pushString(const char* value);
    void pushString(const char* value, size_t length);
    void pushNil();
    /// Pushes an engine object under its Lua type (see toluafix_pushusertype_ccobject); nil for null.
    void pushObject(Ref* object, const char* typeName);

    /// Empties the Lua stack.
    void clean();

    /// Keeps copies of the key and the sign with their lengths, freeing earlier copies; decryption counts
    /// as enabled when all four arguments are non-null and non-zero. luaLoadBuffer uses the key and key
    /// length only. Nothing here logs either value.
    void setXXTEAKeyAndSign(const char* key, int keyLength, const char* sign, int signLength);
    void cleanupXXTEAKeyAndSign();
    bool isXXTEAEnabled() const { return _xxteaEnabled; }

    /// Decodes a chunk in the encrypted asset form and compiles it with luaL_loadbuffer under `chunkName`.
    /// Returns 0 with the compiled function pushed, or non-zero with an error message pushed. An empty or
    /// null chunk fails without being decrypted; a chunk that is not in the form fails; there is no
    /// plain-text path. A missing key decrypts as an all-zero key.
    int luaLoadBuffer(lua_State* L, const char* chunk, size_t chunkSize, const char* chunkName);

    /// Reads the value at `index` by the integer-result rule.
    static int integerResult(lua_State* L, int index);

private:
    LuaStack() = default;
    bool init();
    /// Pushes the message handler that calls __G__TRACKBACK__ and answers true while that global is a
    /// function; pushes nothing and answers false otherwise.
    bool pushTracebackHandler();

    lua_State* _state = nullptr;
    int _tracebackKey = LUA_NOREF;         // registry slot of the text "__G__TRACKBACK__"
    int _wrappedTracebackRef = LUA_NOREF;  // registry slot: the __G__TRACKBACK__ last wrapped
    int _tracebackWrapperRef = LUA_NOREF;  // registry slot: the message handler made for it
    std::string _xxteaKey;                 // raw key bytes; never printed
    std::string _xxteaSign;                // kept, never compared
    bool _xxteaEnabled = false;
};

}  // namespace cocos2d
