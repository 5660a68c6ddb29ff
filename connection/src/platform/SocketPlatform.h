// The socket platform under the connection service.
//
// The shared code is written against the Windows Sockets names (SOCKET, WSAStartup, WSACleanup,
// ioctlsocket with FIONBIO, closesocket, WSAGetLastError with the Windows error codes, SD_BOTH)
// plus the calls both platforms share (socket, getaddrinfo, inet_pton, connect, shutdown). On
// Windows those are the real Winsock; elsewhere posix/PosixSockets.h supplies them as a thin shim.
// The few operations whose shape differs between the platforms are the helpers declared below,
// implemented once per platform (posix/PosixSockets.cpp, win32/Win32Sockets.cpp).
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include "win32/Win32Sockets.h"
#else
#include "posix/PosixSockets.h"
#endif

namespace quorlink {
namespace platform {

// A read set of one socket, rebuilt before every readability test.
void resetReadSet(SocketReadSet& set, SOCKET socket);
// select() for readability: -1 on failure (also for an invalid socket), 0 when nothing is ready,
// else the number of ready sockets. Waits at most timeoutMicroseconds (0: no waiting).
int selectReadable(SocketReadSet& set, long timeoutMicroseconds);
bool readSetContains(const SocketReadSet& set, SOCKET socket);

// Waits until the socket is writable (or its connect has finished either way): 1 ready, 0 timed
// out, -1 failure.
int waitWritable(SOCKET socket, long timeoutMilliseconds);

// The socket's pending error (getsockopt SOL_SOCKET SO_ERROR) as a Windows error code, 0 for none.
// False when it cannot be read.
bool pendingSocketError(SOCKET socket, int* error);

// send and recv as Windows does them: they never raise a signal, and an interrupted call is
// repeated. Results as send/recv; on -1 WSAGetLastError tells why.
int sendBytes(SOCKET socket, const uint8_t* data, int length, int flags);
int recvBytes(SOCKET socket, uint8_t* buffer, int length, int flags);

// What sendWithin keeps between its calls on one socket: on Windows, the send time-out last set on
// a blocking socket, so that a send that goes out at once costs no extra call; unused on POSIX.
// Reset whenever the socket is replaced.
struct SendWaitState {
    long armedMilliseconds = -1;
};

// One send from data that waits at most waitMilliseconds for room in the socket, on a blocking
// socket (blocking true) as on a non-blocking one; a send that fits goes out at once and costs no
// more than send itself. Answers the count taken (> 0); 0 when no room came within the wait (the
// caller tries again while its own deadline lasts); -1 on failure, with WSAGetLastError telling why.
// A blocking Windows socket waits inside send, bounded by its send time-out; that time-out leaves
// the socket in an unknown state, so it answers -1 (WSAETIMEDOUT). A shutdown of the socket from
// another thread ends the wait at once (with -1).
int sendWithin(SOCKET socket, const uint8_t* data, int length, int flags, long waitMilliseconds,
               bool blocking, SendWaitState& state);

// Ends a send that blocks in the socket on another thread, once the socket has been shut down.
// POSIX fails such a send as soon as the socket is shut down, so nothing is left to do there;
// Windows lets a graceful shutdown wait behind the sends under way, so their I/O is cancelled.
void endBlockedSends(SOCKET socket);

// Sleeps the calling thread; 0 only yields.
void sleepMilliseconds(int64_t milliseconds);

}  // namespace platform
}  // namespace quorlink
