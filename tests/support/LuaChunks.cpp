/*
 * Runs Lua text on the caller's state from native tests and turns the outcome into text, where
 * empty means success. runChunk loads and calls a chunk under tracebackHandler. runHarnessScript
 * chains two files through it, then reads TEST_FAILURES. evalText turns one expression into text.
 * Each call records the stack top and restores it before returning.
 */
#include "LuaChunks.h"

#include "TempFolder.h"

namespace test_support {

namespace {

// Message handler of runChunk: tostring of the error with the traceback of where it was raised.
int tracebackHandler(lua_State* L) {
    // Going through the global tostring lets a table or nil error value become text too; level 1
    // leaves the handler itself out of the traceback.
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    const char* message = lua_tostring(L, -1);
    luaL_traceback(L, L, message ? message : "error without a message", 1);
    return 1;
}

std::string displayName(const std::string& chunkName) {
    return !chunkName.empty() && (chunkName[0] == '@' || chunkName[0] == '=') ? chunkName.substr(1)
                                                                              : chunkName;
}

}  // namespace

std::string runChunk(lua_State* L, const std::string& source, const std::string& chunkName,
                     bool mustReturnTrue) {
    // The handler sits at top + 1, the index given to lua_pcall; settop back to top removes it
    // together with the result or error.
    const int top = lua_gettop(L);
    lua_pushcfunction(L, tracebackHandler);
    std::string error;
    if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != 0 ||
        lua_pcall(L, 0, 1, top + 1) != 0) {
        // A load error arrives here without the handler having run, so it carries no traceback.
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error without a message";
    } else if (mustReturnTrue && !(lua_isboolean(L, -1) && lua_toboolean(L, -1))) {
        // lua_isstring also holds for numbers, so a chunk returning 1 gives "name returned 1",
        // while one returning false gives "name returned boolean".
        error = displayName(chunkName) + " returned " +
                (lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1));
    }
    lua_settop(L, top);
    return error;
}

std::string runHarnessScript(lua_State* L, const std::string& harnessPath, const std::string& scriptPath) {
    const std::string harness = readFile(harnessPath);
    const std::string script = readFile(scriptPath);
    // With no '/', npos + 1 wraps to 0 and the whole path becomes the name.
    const std::string name = scriptPath.substr(scriptPath.find_last_of('/') + 1);
    if (harness.empty() || script.empty()) return "cannot read " + name;
    std::string report = runChunk(L, harness, "@harness.lua");
    // The script runs only when the harness ran without error.
    if (report.empty()) report = runChunk(L, script, "@" + name);
    // Failures are gathered even after an error, each on its own line after the error text.
    lua_getglobal(L, "TEST_FAILURES");
    const size_t count = lua_objlen(L, -1);
    for (size_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, static_cast<int>(i));
        report += std::string(report.empty() ? "" : "\n") + lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return report;
}

std::string evalText(lua_State* L, const std::string& expression) {
    const int top = lua_gettop(L);
    // Wrapping in tostring turns a nil result into the text "nil" as well.
    const std::string chunk = "return tostring(" + expression + ")";
    std::string result;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") == 0 && lua_pcall(L, 0, 1, 0) == 0) {
        result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<nil>";
    } else {
        result = std::string("<error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?") + ">";
    }
    lua_settop(L, top);
    return result;
}

}  // namespace test_support
