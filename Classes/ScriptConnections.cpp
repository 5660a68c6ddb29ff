#include "ScriptConnections.h"

#include "base/ScriptSupport.h"
#include "lua/LuaBinding.h"
#include "quorlink/ConnectionEnd.h"

namespace cocos2d {

namespace {

const char kStateSerialKey[] = "velmora.socketStateSerial";

// A number that names the running Lua state for the whole process, kept in its registry: a later
// state is told apart from the one that made a reference even when it sits at the same address (and
// its references reuse the same numbers).
lua_Integer stateSerial(lua_State* L) {
    static lua_Integer last = 0;
    lua_getfield(L, LUA_REGISTRYINDEX, kStateSerialKey);
    lua_Integer serial = lua_tointeger(L, -1);
    lua_pop(L, 1);
    if (serial == 0) {
        serial = ++last;
        lua_pushinteger(L, serial);
        lua_setfield(L, LUA_REGISTRYINDEX, kStateSerialKey);
    }
    return serial;
}

}  // namespace

ScriptConnections& ScriptConnections::instance() {
    // Never destroyed: socket objects may still go while the process ends.
    static ScriptConnections* const connections = new ScriptConnections();
    return *connections;
}

ScriptConnections::ScriptConnections() {
    quorlink::setConnectionEndListener(&ScriptConnections::connectionEnded);
}

void ScriptConnections::opened(int handler) {
    Handler& entry = m_handlers[handler];
    ++entry.sockets;
    entry.state = stateSerial(getScriptState());
}

void ScriptConnections::ended(int handler) {
    // Only the references of script sockets: the service reports every connection it made.
    const auto found = m_handlers.find(handler);
    if (found == m_handlers.end()) return;
    // A later Lua state numbers its references afresh, so the same number may name a socket of an
    // earlier state whose connection has not ended yet: the reference goes once all of them have.
    if (--found->second.sockets > 0) return;
    const lua_Integer state = found->second.state;
    m_handlers.erase(found);
    // The reference lives in the Lua state that made it. Once the script engine has been shut down
    // that state is gone with its references, and a later state must not be touched (nor made).
    if (ScriptEngineManager::getInstance()->getScriptEngine() == nullptr) return;
    if (stateSerial(getScriptState()) != state) return;
    releaseHandlerReference(handler);
}

void ScriptConnections::connectionEnded(int32_t handler) {
    instance().ended(handler);
}

void ScriptConnections::started(int handler, ISocketServer* connection) {
    m_running[handler] = Running{connection, false, false};
}

void ScriptConnections::closed(int handler) {
    m_running.erase(handler);
}

void ScriptConnections::abandoned(int handler, ISocketServer* connection) {
    const auto found = m_running.find(handler);
    if (found != m_running.end() && !found->second.failed) {
        found->second.abandoned = true;  // closed once its error has been delivered
        return;
    }
    m_running.erase(handler);  // never started, or failed: nothing more will come
    closeAbandoned(connection);
}

void ScriptConnections::errorDelivered(int handler) {
    const auto found = m_running.find(handler);
    if (found == m_running.end()) return;
    if (!found->second.abandoned) {
        found->second.failed = true;  // its socket closes it, or hands it over, later
        return;
    }
    ISocketServer* connection = found->second.connection;
    m_running.erase(found);
    closeAbandoned(connection);
}

void ScriptConnections::closeAbandoned(ISocketServer* connection) {
    // The service deletes the object once its worker, if any, has ended: never touch it again. The
    // handler goes when the service reports the end (connectionEnded).
    connection->Close();
}

}  // namespace cocos2d
