#pragma once

#include <unordered_map>

#include "quorlink/ISocketServer.h"

namespace cocos2d {

/// The connections that script sockets started, from their accepted Connect until they are closed,
/// by the socket's handler reference.
///
/// A script may give its socket object back with closeSocket and leave the connection running: its
/// events go on reaching the handler. Nobody would ever close such a connection, yet the connection
/// service deletes a connection object only after its owner's Close, and one whose worker has ended
/// holds back every object parked after it until then. So a socket object that goes without closing
/// its connection hands it over here, and it is closed as soon as it can deliver nothing more:
///
///   Connect never accepted              no worker, no event: closed at once
///   its error already delivered         closed at once
///   still running                       closed right after the bridge has delivered its error
///
/// The error event is the last one of a running connection that its owner did not close: it ends
/// every failure, and nothing else ends such a connection. Once the connection is closed, nothing is
/// ever posted under its handler reference again, so that reference is released too.
///
/// A handler reference names one socket: createSocket makes a new one for each.
///
/// Main thread only, like the script sockets and the bridge.
class ScriptConnections {
public:
    static ScriptConnections& instance();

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

    ScriptConnections() = default;
    // Closes an abandoned connection that can deliver nothing more, and forgets its handler.
    static void closeAbandoned(int handler, ISocketServer* connection);

    std::unordered_map<int, Running> m_running;
};

}  // namespace cocos2d
