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

int sendWithin(SOCKET socket, const uint8_t* data, int length, int flags, long waitMilliseconds,
               bool blocking, SendWaitState& state) {
    if (waitMilliseconds <= 0) return 0;
    if (blocking) {
        // A blocking send waits inside the call: its time-out (SO_SNDTIMEO, a DWORD of milliseconds;
        // 0 would mean none) bounds the wait. It is set again only when the time left has changed,
        // so a packet that goes out in one call costs no extra call.
        if (state.armedMilliseconds != waitMilliseconds) {
            const DWORD timeout = static_cast<DWORD>(waitMilliseconds);
            if (::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
                             sizeof(timeout)) != 0) {
                return -1;
            }
            state.armedMilliseconds = waitMilliseconds;
        }
        // A time-out leaves the socket in an unknown state, and the time given was all that was
        // left: it fails the send (WSAETIMEDOUT).
        return sendBytes(socket, data, length, flags);
    }
    const int sent = sendBytes(socket, data, length, flags);
    if (sent != SOCKET_ERROR || ::WSAGetLastError() != WSAEWOULDBLOCK) return sent;
    const int ready = waitWritable(socket, waitMilliseconds);
    if (ready <= 0) return ready;
    const int again = sendBytes(socket, data, length, flags);
    return again == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : again;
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
