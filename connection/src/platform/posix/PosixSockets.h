// Windows Sockets names on POSIX: the thin shim under the connection service on Linux.
//
// Semantics follow Windows: WSAStartup and WSACleanup do nothing (there is nothing to start), a
// non-blocking connect that is under way reports WSAEWOULDBLOCK (10035) and a refused connect
// WSAECONNREFUSED (10061), and closesocket closes the descriptor.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>

using SOCKET = int;
using WORD = uint16_t;
using u_long = unsigned long;

inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;
inline constexpr int SD_BOTH = SHUT_RDWR;

inline constexpr WORD MAKEWORD(unsigned low, unsigned high) {
    return static_cast<WORD>((low & 0xFF) | ((high & 0xFF) << 8));
}

struct WSADATA {
    WORD wVersion;      // the version asked for
    WORD wHighVersion;  // the same: the shim supports any version
};

// Windows error codes that the shim reports (winerror.h values).
enum : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAESOCKTNOSUPPORT = 10044,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
};

int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int closesocket(SOCKET socket);
// Only FIONBIO is supported: *argp non-zero makes the socket non-blocking, zero blocking.
int ioctlsocket(SOCKET socket, long command, u_long* argp);
// The calling thread's last socket error as a Windows code.
int WSAGetLastError();

namespace quorlink {
namespace platform {

// The Windows code for a POSIX errno value; values without a Windows counterpart pass unchanged.
int windowsErrorFromErrno(int error);

// One pollfd stands in for fd_set: poll has no FD_SETSIZE limit on descriptor numbers.
struct SocketReadSet {
    pollfd entry{-1, 0, 0};  // the socket and its readiness after selectReadable
};

}  // namespace platform
}  // namespace quorlink
