#include "ScriptHost.h"

#include <gtest/gtest.h>

#include <thread>

#include "lua/LuaBinding.h"
#include "LuaChunks.h"
#include "TempFolder.h"
#include "TestScriptHost.h"
#include "base/Director.h"
#include "quorlink/IQuorlink.h"

namespace bridge_test {

namespace {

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
    test_support::startScriptHost();
    m_kernel = std::make_unique<CClientKernel>();
    m_kernel->init();
    if (IQuorlink* service = GetQuorlink()) service->SetLog(m_kernel.get());
    run(test_support::readFile(std::string(BRIDGE_TEST_SCRIPTS) + "/prelude.lua"));
}

lua_State* ScriptHost::state() const {
    return getScriptState();
}

void ScriptHost::run(const std::string& chunk) {
    const std::string error = test_support::runChunk(state(), chunk, "=test");
    if (!error.empty()) ADD_FAILURE() << "Lua error: " << error << "\nin:\n" << chunk;
}

std::string ScriptHost::eval(const std::string& expression) {
    return test_support::evalText(state(), expression);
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
