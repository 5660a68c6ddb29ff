// The real Windows Sockets 2 under the connection service on Windows. Only the read-set type
// needs a name of its own here; everything else is Winsock's.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

namespace quorlink {
namespace platform {

struct SocketReadSet {
    fd_set set;  // up to FD_SETSIZE (64) handles; the connection puts one in
};

}  // namespace platform
}  // namespace quorlink
