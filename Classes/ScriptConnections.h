#pragma once

#include <cstdint>
#include <unordered_map>

#include "lua/LuaHeaders.h"
#include "quorlink/ISocketServer.h"

namespace cocos2d {

/// The script sockets' handler references, and the connections that script sockets started (from their
/// accepted Connect until they are closed), by the socket's handler reference.
///
/// Handler references. A socket's handler reference is the id of its connection's events, so it is
/// kept until no event can come under it any more: the connection service tells when (its
/// ConnectionEndListener, quorlink/ConnectionEnd.h) once the connection's worker has ended, the closed
/// connection object has been deleted and the queue has handed out the connection's last event. Only
/// then is the reference released, whichever way the socket was given back (relaseSocket or
/// closeSocket); every event queued before still reaches the handler. A socket that never got a
/// connection object has its reference released when the socket object goes. A connection that is
/// never closed (a socket object that the script keeps) keeps its handler. A reference whose Lua state
/// has been shut down meanwhile went with that state: it is only forgotten.
///
/// Abandoned connections. A script may give its socket object back with closeSocket and leave the
/// connection running: its events go on reaching the handler. Nobody would ever close such a
/// connection, yet the connection service deletes a connection object only after its owner's Close:
/// one whose worker has ended would stay parked for good, and its handler with it. So a socket object
/// that goes without closing its connection hands it over here, and it is closed as soon as it can
/// deliver nothing more:
///
///   Connect never accepted              no worker, no event: closed at once
///   its error already delivered         closed at once
///   still running                       closed right after the bridge has delivered its error
///
/// The error event is the last one of a running connection that its owner did not close: it ends
/// every failure, and nothing else ends such a connection.
///
/// A handler reference names one socket: createSocket makes a new one for each.
///
/// Main thread only, like the script sockets and the bridge.
class ScriptConnections {
public:
    /// The one instance; made on first use, when it becomes the connection service's end listener.
    static ScriptConnections& instance();

    /// A socket was made with `handler`, in the current Lua state: its reference is released by `ended`.
    void opened(int handler);
    /// Nothing more can come under `handler`: the service reported its connection's end, or the socket
    /// got no connection object and is gone. Releases the reference, while the Lua state that made it
    /// is still the running one; a reference that is not a socket's is left alone.
    void ended(int handler);
    /// The socket of `handler` had its Connect accepted: `connection` runs until it is closed.
    void started(int handler, ISocketServer* connection);
    /// The socket closed its connection itself: nothing more to do for it.
    void closed(int handler);
    /// The socket went without closing `connection` (see the class comment).
    void abandoned(int handler, ISocketServer* connection);
    /// The bridge has just delivered an error event of `handler`.
    void errorDelivered(int handler);

private:
    struct Running {
        ISocketServer* connection;  // the service's object, not owned; closed here once abandoned
        bool abandoned;             // its socket object is gone
        bool failed;                // its error event has been delivered
    };

    ScriptConnections();
    // Closes an abandoned connection that can deliver nothing more.
    static void closeAbandoned(ISocketServer* connection);
    // The service's end listener: nothing more can come under `handler`.
    static void connectionEnded(int32_t handler);

    std::unordered_map<int, Running> m_running;
    struct Handler {
        int sockets = 0;        // sockets made with the reference whose end has not come yet
        lua_Integer state = 0;  // the Lua state of the latest one (see stateSerial)
    };
    std::unordered_map<int, Handler> m_handlers;  // sockets' references not yet ended
};

}  // namespace cocos2d
