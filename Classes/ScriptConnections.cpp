#include "ScriptConnections.h"

#include "lua/LuaBinding.h"

namespace cocos2d {

ScriptConnections& ScriptConnections::instance() {
    // Never destroyed: socket objects may still go while the process ends.
    static ScriptConnections* const connections = new ScriptConnections();
    return *connections;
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
    closeAbandoned(handler, connection);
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
    closeAbandoned(handler, connection);
}

void ScriptConnections::closeAbandoned(int handler, ISocketServer* connection) {
    // The service deletes the object once its worker, if any, has ended: never touch it again.
    connection->Close();
    releaseHandlerReference(handler);
}

}  // namespace cocos2d
