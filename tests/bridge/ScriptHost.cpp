#include "ScriptHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "LuaApi.h"
#include "LuaRegistration.h"
#include "base/Director.h"
#include "quorlink/IQuorlink.h"

namespace bridge_test {

namespace {

std::string readScript(const std::string& name) {
    std::ifstream in(std::string(BRIDGE_TEST_SCRIPTS) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a chunk and leaves its single result (or the error message) on the stack; true on success.
bool callChunk(lua_State* L, const std::string& chunk, int results) {
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0) return false;
    return lua_pcall(L, 0, results, 0) == 0;
}

}  // namespace

ScriptHost& ScriptHost::get() {
    // Like the program's Lua state and connection service, the host lives until the process ends:
    // the service keeps the bridge as its log sink and worker threads may still write to it.
    static ScriptHost* host = new ScriptHost();
    return *host;
}

ScriptHost::ScriptHost() {
    registerCustomLuaFunctions();
    m_kernel = std::make_unique<CClientKernel>();
    m_kernel->init();
    if (IQuorlink* service = GetQuorlink()) service->SetLog(m_kernel.get());
    run(readScript("prelude.lua"));
}

lua_State* ScriptHost::state() const {
    return getScriptState();
}

void ScriptHost::run(const std::string& chunk) {
    lua_State* L = state();
    const int top = lua_gettop(L);
    if (!callChunk(L, chunk, 0)) {
        const char* message = lua_tostring(L, -1);
        ADD_FAILURE() << "Lua error: " << (message ? message : "?") << "\nin:\n" << chunk;
    }
    lua_settop(L, top);
}

std::string ScriptHost::eval(const std::string& expression) {
    lua_State* L = state();
    const int top = lua_gettop(L);
    std::string result;
    if (callChunk(L, "return tostring(" + expression + ")", 1)) {
        const char* text = lua_tostring(L, -1);
        result = text ? text : "<nil>";
    } else {
        const char* message = lua_tostring(L, -1);
        result = std::string("<error: ") + (message ? message : "?") + ">";
    }
    lua_settop(L, top);
    return result;
}

double ScriptHost::number(const std::string& expression) {
    lua_State* L = state();
    const int top = lua_gettop(L);
    double value = 0;
    if (callChunk(L, "return " + expression, 1) && lua_type(L, -1) == LUA_TNUMBER)
        value = lua_tonumber(L, -1);
    lua_settop(L, top);
    return value;
}

int ScriptHost::reference(const std::string& expression) {
    lua_State* L = state();
    const int top = lua_gettop(L);
    int handler = 0;
    if (callChunk(L, "return " + expression, 1)) handler = makeHandlerReference(L, -1);
    lua_settop(L, top);
    return handler;
}

void ScriptHost::frame() {
    m_kernel->pumpMessages(1.0f / 60.0f);
    cocos2d::Director::getInstance()->mainLoop(1.0f / 60.0f);
}

bool ScriptHost::pumpUntil(const std::string& condition, Seconds timeout) {
    return framesUntil([&] { return truth(condition); }, timeout);
}

bool pauseBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

std::string hex(const void* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

}  // namespace bridge_test
