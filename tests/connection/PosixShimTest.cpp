// The Winsock-on-POSIX shim under the connection service (Linux only: on Windows the calls are
// Winsock's own).
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>

#include "Harness.h"
#include "LoopbackServer.h"
#include "platform/SocketPlatform.h"

namespace {

using namespace quorlink_test;

// Each errno must turn into the Winsock code the service checks for; the three "would block" or
// "in progress" errors all map to 10035, and 0 stays 0.
TEST(WinsockShim, ErrorCodesAndCallsFollowWindows) {
    struct Case {
        int error;
        int windows;
    };
    for (const Case& c : {Case{EINPROGRESS, 10035}, Case{EWOULDBLOCK, 10035}, Case{EAGAIN, 10035},
                          Case{ECONNREFUSED, 10061}, Case{ECONNRESET, 10054}, Case{ETIMEDOUT, 10060},
                          Case{ENOTCONN, 10057}, Case{EALREADY, 10037}, Case{0, 0}}) {
        EXPECT_EQ(quorlink::platform::windowsErrorFromErrno(c.error), c.windows) << c.error;
    }
    WSADATA data{};
    // The shim must accept a 2.2 request and report that version back, 0x0202 being MAKEWORD(2,
    // 2).
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(WSACleanup(), 0);

    // A blocking connect to a closed port: 10061.
    const uint16_t closedPort = closedLoopbackPort();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(closedPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SOCKET blocking = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(blocking, INVALID_SOCKET);
    EXPECT_EQ(connect(blocking, reinterpret_cast<sockaddr*>(&address), sizeof(address)), SOCKET_ERROR);
    // The shim's last error is read straight after the failed connect, before closesocket can
    // change it.
    EXPECT_EQ(WSAGetLastError(), 10061);
    EXPECT_EQ(closesocket(blocking), 0);

    // FIONBIO switches the mode; a non-blocking connect that is under way answers 10035.
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    SOCKET nonBlocking = socket(AF_INET, SOCK_STREAM, 0);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(nonBlocking, FIONBIO, &on), 0);
    // FIONBIO must change O_NONBLOCK on the descriptor itself, as fcntl sees it.
    EXPECT_NE(fcntl(nonBlocking, F_GETFL) & O_NONBLOCK, 0);
    address.sin_port = htons(server.port());
    // A loopback connect may finish at once, so 10035 is checked only when it returns an error.
    if (connect(nonBlocking, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        EXPECT_EQ(WSAGetLastError(), 10035);
    }
    u_long off = 0;
    ASSERT_EQ(ioctlsocket(nonBlocking, FIONBIO, &off), 0);
    // Turning FIONBIO off must clear the flag again.
    EXPECT_EQ(fcntl(nonBlocking, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(closesocket(nonBlocking), 0);
}

}  // namespace
