// The socket layer on real loopback sockets, in the build this executable is linked with.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CTCPSocket.h"
#include "Harness.h"
#include "LoopbackServer.h"
#include "QuorlinkSettings.h"
#include "ServerFraming.h"

namespace {

using namespace quorlink_test;

class SocketLayer : public ::testing::Test {
protected:
    void SetUp() override { Recorder::instance().clear(); }
    void TearDown() override {
        quorlink::setNat64ProbeHost("127.0.0.1");
        quorlink::setNat64Prefix(quorlink::DEFAULT_NAT64_PREFIX);
    }
    std::vector<std::string> console() const { return Recorder::instance().console(); }
};

TEST_F(SocketLayer, WithoutASocketEverythingFailsQuietly) {
    CTCPSocket socket(INVALID_SOCKET);
    uint8_t byte = 0;
    EXPECT_EQ(socket.Poll(), CTCPSocket::POLL_ERROR);
    EXPECT_FALSE(socket.SendAll(&byte, 1, 0));
    EXPECT_FALSE(socket.SendAll(&byte, 0, 0));
    EXPECT_EQ(socket.Recv(&byte, 1, 0), -1);
    EXPECT_EQ(socket.OnEventSocketClose(), 0);
    EXPECT_EQ(console(), std::vector<std::string>{"OnEventSocketClose:0"});
}

TEST_F(SocketLayer, ConnectsByNameSendsPollsReceivesAndClosesOnce) {
    LoopbackServer server(LoopbackServerOptions{localhostAddress()});
    ASSERT_TRUE(server.ok()) << server.error();
    CTCPSocket socket(INVALID_SOCKET);
    ASSERT_TRUE(socket.Connect("localhost", server.port()));
    ASSERT_TRUE(server.waitForConnections(1, 10s));

    EXPECT_EQ(socket.Poll(), CTCPSocket::POLL_IDLE);
    const uint8_t none = 0;
    EXPECT_TRUE(socket.SendAll(&none, 0, 0));
    const std::vector<uint8_t> packet = framePacket(4, 5, std::vector<uint8_t>(3000, 0x42));
    EXPECT_TRUE(socket.SendAll(packet.data(), static_cast<int32_t>(packet.size()), 0));
    ASSERT_TRUE(server.waitForPackets(0, 1, 10s));
    EXPECT_EQ(server.packets(0)[0].payloadSize, 3000u);

    server.sendRaw(0, {1, 2, 3});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int32_t polled = CTCPSocket::POLL_IDLE;
    while (polled == CTCPSocket::POLL_IDLE && std::chrono::steady_clock::now() < deadline)
        polled = socket.Poll();
    ASSERT_EQ(polled, CTCPSocket::POLL_READABLE);
    uint8_t received[8] = {};
    EXPECT_EQ(socket.Recv(received, 3, 0), 3);
    EXPECT_EQ(received[2], 3);

    EXPECT_EQ(socket.OnEventSocketClose(), 0);
    EXPECT_EQ(socket.OnEventSocketClose(), 0);
    EXPECT_EQ(console(), (std::vector<std::string>{"OnEventSocketClose:0", "OnEventSocketClose:0"}));
    EXPECT_TRUE(server.waitForPeerClosed(0, 10s));
}

TEST_F(SocketLayer, RefusedConnectReportsTheWindowsCode) {
    CTCPSocket socket(INVALID_SOCKET);
    EXPECT_FALSE(socket.Connect("127.0.0.1", closedLoopbackPort()));
    const std::vector<std::string> lines = console();
    ASSERT_FALSE(lines.empty());
    if (build().programBuild) {
        // A blocking connect fails outright: no completion wait, the refusal itself is reported.
        EXPECT_EQ(lines.back(), "OnEventSocketConnet error:10061");
        EXPECT_EQ(Recorder::instance().consoleCount("OnEventSocketConnet getsockopt"), 0u);
    } else {
        // Non-blocking: under way (10035) and then refused, or refused at once.
        const bool pendingThenRefused =
            lines.size() >= 2 && lines[lines.size() - 2] == "OnEventSocketConnet getsockopt error:10061" &&
            lines.back() == "OnEventSocketConnet error:10035";
        EXPECT_TRUE(pendingThenRefused || lines.back() == "OnEventSocketConnet error:10061") << lines.back();
    }
    socket.OnEventSocketClose();
}

TEST_F(SocketLayer, APendingConnectIsGivenUpAfterTenSeconds) {
    if (build().programBuild) GTEST_SKIP() << "blocking sockets: the system's own connect timeout applies";
    StalledListener listener;  // the connect stays under way: WSAEWOULDBLOCK, then the wait
    ASSERT_TRUE(listener.ok()) << "the listener's queue did not fill up";
    CTCPSocket socket(INVALID_SOCKET);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(socket.Connect("127.0.0.1", listener.port()));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 9500ms);
    EXPECT_LT(waited, 30s);
    EXPECT_EQ(console().back(), "OnEventSocketConnet error:10035");
    EXPECT_EQ(Recorder::instance().consoleCount("OnEventSocketConnet getsockopt"), 0u);
    socket.OnEventSocketClose();
}

TEST_F(SocketLayer, UnresolvableNameFailsWithTheResolversCode) {
    CTCPSocket socket(INVALID_SOCKET);
    EXPECT_FALSE(socket.Connect(unresolvableName().c_str(), 80));
    ASSERT_EQ(Recorder::instance().consoleCount("getaddrinfo failed with error: "), 1u);
    EXPECT_EQ(console().back().back(), '\n');
}

TEST_F(SocketLayer, DottedLiteralTakesTheNat64RoadOnlyInTheLibraryBuild) {
    if (!hasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1); the NAT64 road is not tried";
    LoopbackServer server;
    ASSERT_TRUE(server.ok()) << server.error();

    // The probe answers IPv6, as on an IPv6-only network. With an invalid prefix the library build
    // shows that it built the NAT64 address text; the program build connects over IPv4 anyway.
    quorlink::setNat64ProbeHost("::1");
    quorlink::setNat64Prefix("zzzz");
    {
        CTCPSocket socket(INVALID_SOCKET);
        const bool connected = socket.Connect("127.0.0.1", server.port());
        EXPECT_EQ(connected, build().programBuild);
        if (!build().programBuild) {
            EXPECT_EQ(console().back(), "inet_pton fail zzzz:7f00:0001");
        }
        socket.OnEventSocketClose();
    }
    if (build().programBuild) return;
    // With an all-zero prefix the literal 0.0.0.1 becomes ::1, so the whole IPv6 road stays on
    // loopback with a native IPv6 address (no IPv4-mapped address, which Windows sockets refuse
    // by default).
    LoopbackServer server6(LoopbackServerOptions{"::1"});
    ASSERT_TRUE(server6.ok()) << server6.error();
    quorlink::setNat64Prefix("0000:0000:0000:0000:0000:0000");
    {
        CTCPSocket socket(INVALID_SOCKET);
        ASSERT_TRUE(socket.Connect("0.0.0.1", server6.port()));
        const std::vector<uint8_t> packet = framePacket(1, 1);
        EXPECT_TRUE(socket.SendAll(packet.data(), static_cast<int32_t>(packet.size()), 0));
        ASSERT_TRUE(server6.waitForConnections(1, 10s));
        EXPECT_TRUE(server6.waitForPackets(0, 1, 10s));
        socket.OnEventSocketClose();
    }
}

TEST_F(SocketLayer, UnresolvableProbeLeavesTheLiteralOnTheIPv4Road) {
    // An offline network: the probe host has no answer (a name under .invalid that the resolver
    // refuses without asking a name server). The literal still connects over IPv4 in both builds;
    // the library build shows that it asked the probe and got nothing.
    LoopbackServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string probe = unresolvableName();
    quorlink::setNat64ProbeHost(probe);
    CTCPSocket socket(INVALID_SOCKET);
    ASSERT_TRUE(socket.Connect("127.0.0.1", server.port()));
    EXPECT_EQ(Recorder::instance().consoleCount("OnEventSocketConnetByIP getaddrinfo fail " + probe),
              build().programBuild ? 0u : 1u);
    ASSERT_TRUE(server.waitForConnections(1, 10s));
    const std::vector<uint8_t> packet = framePacket(3, 4, {9, 8, 7});
    EXPECT_TRUE(socket.SendAll(packet.data(), static_cast<int32_t>(packet.size()), 0));
    ASSERT_TRUE(server.waitForPackets(0, 1, 10s));
    EXPECT_EQ(server.packets(0)[0].payload, (std::vector<uint8_t>{9, 8, 7}));
    socket.OnEventSocketClose();
}

}  // namespace
