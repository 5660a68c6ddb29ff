#include "../SocketPlatform.h"

namespace quorlink {
namespace platform {

void resetReadSet(SocketReadSet& set, SOCKET socket) {
    FD_ZERO(&set.set);
    FD_SET(socket, &set.set);
}

int selectReadable(SocketReadSet& set, long timeoutMicroseconds) {
    timeval timeout{timeoutMicroseconds / 1000000, timeoutMicroseconds % 1000000};
    return ::select(0, &set.set, nullptr, nullptr, &timeout);
}

bool readSetContains(const SocketReadSet& set, SOCKET socket) {
    return FD_ISSET(socket, const_cast<fd_set*>(&set.set)) != 0;
}

int waitWritable(SOCKET socket, long timeoutMilliseconds) {
    // Winsock reports a connect that succeeded in the write set but one that failed (refused,
    // unreachable) only in the exception set: both end the wait.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_SET(socket, &writable);
    FD_ZERO(&failed);
    FD_SET(socket, &failed);
    timeval timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000};
    const int ready = ::select(0, nullptr, &writable, &failed, &timeout);
    return ready > 0 ? 1 : ready;
}

bool pendingSocketError(SOCKET socket, int* error) {
    int value = 0;
    int length = sizeof(value);
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&value), &length) != 0) {
        return false;
    }
    *error = value;
    return true;
}

int sendBytes(SOCKET socket, const uint8_t* data, int length, int flags) {
    return ::send(socket, reinterpret_cast<const char*>(data), length, flags);
}

void endBlockedSends(SOCKET socket) {
    ::CancelIoEx(reinterpret_cast<HANDLE>(socket), nullptr);
}

int recvBytes(SOCKET socket, uint8_t* buffer, int length, int flags) {
    return ::recv(socket, reinterpret_cast<char*>(buffer), length, flags);
}

void sleepMilliseconds(int64_t milliseconds) {
    if (milliseconds <= 0) {
        ::Sleep(0);
        return;
    }
    while (milliseconds > 0) {  // Sleep takes 32 bits, and 0xFFFFFFFF would mean forever
        const DWORD step = static_cast<DWORD>(milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : milliseconds);
        ::Sleep(step);
        milliseconds -= step;
    }
}

}  // namespace platform
}  // namespace quorlink
