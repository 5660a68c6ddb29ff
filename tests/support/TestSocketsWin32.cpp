/*
 * Implements the test socket calls over Windows Sockets. WSAStartup runs once per process, and
 * errors come from WSAGetLastError. The wake channel is one loopback datagram socket connected to
 * itself, so its read and write ends are the same handle.
 */
#include <mutex>

#include "TestSockets.h"

namespace quorlink_test {

void startTestSockets() {
    // Never cleaned up: the tests' sockets live until the process ends.
    static std::once_flag started;
    // call_once keeps concurrent first callers from starting Windows Sockets twice.
    std::call_once(started, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

void closeTestSocket(TestSocket socket) {
    if (socket != INVALID_SOCKET) ::closesocket(socket);
}

void shutdownTestSocketWrites(TestSocket socket) {
    ::shutdown(socket, SD_SEND);
}

void setTestSocketNonBlocking(TestSocket socket) {
    u_long on = 1;
    ::ioctlsocket(socket, FIONBIO, &on);
}

void setTestSocketOption(TestSocket socket, int level, int name, int value) {
    ::setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof(value));
}

bool lastTestSocketCallWouldBlock() {
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

std::string lastTestSocketError() {
    return "Windows Sockets error " + std::to_string(::WSAGetLastError());
}

int pollTestSockets(TestPollEntry* entries, size_t count, int timeoutMilliseconds) {
    return ::WSAPoll(entries, static_cast<ULONG>(count), timeoutMilliseconds);
}

long sendTestBytes(TestSocket socket, const uint8_t* data, size_t size) {
    // Windows takes an int length, so each call moves at most 0x40000000 bytes and a larger
    // request reports a partial transfer.
    const int length = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    return ::send(socket, reinterpret_cast<const char*>(data), length, 0);
}

long recvTestBytes(TestSocket socket, uint8_t* buffer, size_t size) {
    const int length = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    return ::recv(socket, reinterpret_cast<char*>(buffer), length, 0);
}

bool openWakeChannel(WakeChannel* channel) {
    // One loopback datagram socket that sends to itself: readable whenever a wake is pending.
    startTestSockets();
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket == INVALID_SOCKET) return false;
    // The port stays zero so bind picks a free one; getsockname reads it back so connect can aim
    // the socket at itself, and send and recv need no address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::closesocket(socket);
        return false;
    }
    setTestSocketNonBlocking(socket);
    channel->readEnd = socket;
    channel->writeEnd = socket;
    return true;
}

// The send result is ignored: a full buffer drops the datagram, but the wakes already pending keep
// the socket readable.
void signalWakeChannel(const WakeChannel& channel) {
    const char byte = 1;
    ::send(channel.writeEnd, &byte, 1, 0);
}

void drainWakeChannel(const WakeChannel& channel) {
    char drain[256];
    // Each recv takes one datagram, so at most 64 pending wakes are removed per call.
    for (int round = 0; round < 64 && ::recv(channel.readEnd, drain, sizeof(drain), 0) > 0; ++round) {
    }
}

void closeWakeChannel(WakeChannel* channel) {
    // Both ends are the same handle, so it is closed once.
    closeTestSocket(channel->readEnd);
    *channel = WakeChannel{};
}

}  // namespace quorlink_test
