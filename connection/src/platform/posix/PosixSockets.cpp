/*
 * Supplies the Winsock names and the platform helpers on POSIX. The startup calls do nothing,
 * closesocket and ioctlsocket map to close and fcntl, and errno values are translated to Windows
 * codes so the shared code checks one set of errors. Waits use ppoll and poll, repeated after
 * EINTR. Sends go out non-blocking, with a poll for the wait.
 */
#include "../SocketPlatform.h"

#include <fcntl.h>
#include <sched.h>
#include <time.h>

#include <cerrno>

// Nothing needs starting; reporting the requested version as both versions lets a caller's version
// check pass.
int WSAStartup(WORD version, WSADATA* data) {
    if (data != nullptr) {
        data->wVersion = version;
        data->wHighVersion = version;
    }
    return 0;
}

int WSACleanup() {
    return 0;
}

int closesocket(SOCKET socket) {
    return ::close(socket);
}

// Only FIONBIO is handled; any other command fails with EINVAL, which WSAGetLastError reports as
// WSAEINVAL.
int ioctlsocket(SOCKET socket, long command, u_long* argp) {
    if (command != static_cast<long>(FIONBIO) || argp == nullptr) {
        errno = EINVAL;
        return SOCKET_ERROR;
    }
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0) return SOCKET_ERROR;
    // The flags are read first so that only O_NONBLOCK changes: a nonzero argument sets it, zero
    // clears it.
    const int wanted = *argp != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(socket, F_SETFL, wanted) < 0 ? SOCKET_ERROR : 0;
}

int WSAGetLastError() {
    return quorlink::platform::windowsErrorFromErrno(errno);
}

namespace quorlink {
namespace platform {

int windowsErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        case EBADF:
            return WSAENOTSOCK;  // Windows has no descriptors: a bad handle is "not a socket"
        case EACCES:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        // A non-blocking connect under way and a call that would block are the same code on Windows.
        case EINPROGRESS:
            return WSAEWOULDBLOCK;
#if EAGAIN != EWOULDBLOCK
        case EAGAIN:
#endif
        case EWOULDBLOCK:
            return WSAEWOULDBLOCK;
        case EALREADY:
            return WSAEALREADY;
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case EPIPE:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        default:
            // Codes without a counterpart pass through as the errno value itself.
            return error;
    }
}

void resetReadSet(SocketReadSet& set, SOCKET socket) {
    set.entry.fd = socket;
    set.entry.events = POLLIN;
    set.entry.revents = 0;
}

int selectReadable(SocketReadSet& set, long timeoutMicroseconds) {
    // A negative descriptor is refused here, because ppoll would ignore it instead of failing.
    if (set.entry.fd < 0) {  // select fails on a handle that is not a socket
        errno = EBADF;
        return -1;
    }
    // The microseconds are split into seconds and nanoseconds: 100 gives {0, 100000}, and 0 makes
    // ppoll return at once.
    const timespec timeout{timeoutMicroseconds / 1000000, (timeoutMicroseconds % 1000000) * 1000};
    pollfd entry = set.entry;
    int ready;
    do {
        ready = ::ppoll(&entry, 1, &timeout, nullptr);
    } while (ready < 0 && errno == EINTR);
    set.entry.revents = entry.revents;
    // POLLNVAL means the descriptor is not open; it is reported as a failure with EBADF, as select
    // reports it.
    if (ready > 0 && (entry.revents & POLLNVAL) != 0) {
        errno = EBADF;
        return -1;
    }
    return ready;
}

bool readSetContains(const SocketReadSet& set, SOCKET socket) {
    // select marks a socket readable on data, on end of stream and on error alike.
    return set.entry.fd == socket && (set.entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int waitWritable(SOCKET socket, long timeoutMilliseconds) {
    pollfd entry{socket, POLLOUT, 0};
    int ready;
    do {
        // poll waits without limit for a negative timeout and only checks for 0.
        ready = ::poll(&entry, 1, static_cast<int>(timeoutMilliseconds));
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (entry.revents & POLLNVAL) != 0) {
        errno = EBADF;
        return -1;
    }
    // Only one descriptor is polled, so any positive count becomes 1. POLLERR and POLLHUP count as
    // ready too, which is how a failed connect ends the wait.
    return ready > 0 ? 1 : ready;
}

bool pendingSocketError(SOCKET socket, int* error) {
    int value = 0;
    socklen_t length = sizeof(value);
    // SO_ERROR holds an errno value; when it cannot be read, *error is left untouched.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return false;
    *error = windowsErrorFromErrno(value);
    return true;
}

int sendBytes(SOCKET socket, const uint8_t* data, int length, int flags) {
    ssize_t sent;
    do {
        // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE; it fails with EPIPE
        // instead, which reads as WSAESHUTDOWN.
        sent = ::send(socket, data, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return static_cast<int>(sent);
}

int sendWithin(SOCKET socket, const uint8_t* data, int length, int flags, long waitMilliseconds, bool,
               SendWaitState&) {
    // MSG_DONTWAIT makes this one call non-blocking whatever the socket's mode, so a blocking socket
    // never waits inside send, where no time-out would end it; the wait is the poll below.
    const int sent = sendBytes(socket, data, length, flags | MSG_DONTWAIT);
    // Any result but a full buffer, whether bytes taken or a real error, returns at once with
    // errno intact.
    if (sent >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return sent;
    // With no time left, a full buffer answers 0, so the caller's deadline decides.
    if (waitMilliseconds <= 0) return 0;
    const int ready = waitWritable(socket, waitMilliseconds);
    if (ready <= 0) return ready;
    const int again = sendBytes(socket, data, length, flags | MSG_DONTWAIT);
    // If the second try again finds no room, 0 lets the caller try again while its deadline lasts.
    return again < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : again;
}

void endBlockedSends(SOCKET) {}

int recvBytes(SOCKET socket, uint8_t* buffer, int length, int flags) {
    ssize_t received;
    do {
        received = ::recv(socket, buffer, static_cast<size_t>(length), flags);
    } while (received < 0 && errno == EINTR);
    return static_cast<int>(received);
}

void sleepMilliseconds(int64_t milliseconds) {
    if (milliseconds <= 0) {
        ::sched_yield();
        return;
    }
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>((milliseconds % 1000) * 1000000)};
    // nanosleep writes the unslept time back into remaining, so after a signal the sleep resumes
    // for only what is left.
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
}  // namespace quorlink
