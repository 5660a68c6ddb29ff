// The few socket calls of the test server whose shape differs between POSIX sockets and Windows
// Sockets, so that the same loopback server runs in the Linux tests and in the Windows tests
// (cross-built, run under Wine). One implementation per platform: TestSocketsPosix.cpp,
// TestSocketsWin32.cpp. Everything else (socket, bind, listen, accept, getaddrinfo, inet_ntop,
// getsockname, setsockopt) is called directly: both platforms spell it the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quorlink_test {

#if defined(_WIN32)
using TestSocket = SOCKET;
using TestPollEntry = WSAPOLLFD;
inline const TestSocket kNoTestSocket = INVALID_SOCKET;
#else
using TestSocket = int;
using TestPollEntry = pollfd;
inline const TestSocket kNoTestSocket = -1;
#endif

// Starts the platform's sockets once per process (Windows Sockets 2.2; nothing elsewhere). Every
// function below and every test-support type that opens sockets calls it first.
void startTestSockets();

void closeTestSocket(TestSocket socket);
// Ends the socket's sending side (the peer reads an end of stream); receiving goes on.
void shutdownTestSocketWrites(TestSocket socket);
void setTestSocketNonBlocking(TestSocket socket);
void setTestSocketOption(TestSocket socket, int level, int name, int value);

// The last socket call failed only because it would have blocked or was interrupted.
bool lastTestSocketCallWouldBlock();
// The last socket error as text, for messages.
std::string lastTestSocketError();

// poll() over the entries; the result as poll's (WSAPoll on Windows).
int pollTestSockets(TestPollEntry* entries, size_t count, int timeoutMilliseconds);

// send and recv without raising a signal when the peer has gone. Results as send/recv.
long sendTestBytes(TestSocket socket, const uint8_t* data, size_t size);
long recvTestBytes(TestSocket socket, uint8_t* buffer, size_t size);

// A way to wake a thread that waits in pollTestSockets: readable end to poll, writable end to
// signal (a pipe, or a loopback datagram socket on Windows, where poll takes sockets only).
struct WakeChannel {
    TestSocket readEnd = kNoTestSocket;
    TestSocket writeEnd = kNoTestSocket;
};
bool openWakeChannel(WakeChannel* channel);
void signalWakeChannel(const WakeChannel& channel);  // a full channel wakes as well
void drainWakeChannel(const WakeChannel& channel);
void closeWakeChannel(WakeChannel* channel);

}  // namespace quorlink_test
