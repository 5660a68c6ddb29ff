// Connection objects end to end against the loopback server, in the build this executable is
// linked with: validation packet, data both ways, limits, refusals, error events, closing and the
// release list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Harness.h"
#include "LoopbackServer.h"
#include "ServerFraming.h"
#include "quorlink/ConnectionEnd.h"

namespace {

using namespace quorlink_test;

class Connection : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::instance().clear();
        ASSERT_TRUE(server.ok()) << server.error();
    }

    // A connection to the server that has posted its connected event; null on failure.
    ISocketServer* connected(int32_t id, const uint8_t* block = nullptr) {
        ISocketServer* connection = connections.create(id);
        if (connection == nullptr || !connection->Connect("127.0.0.1", server.port(), block)) return nullptr;
        if (!recorder.waitForKind(id, MSG_KIND_CONNECTED)) return nullptr;
        return connection;
    }

    // The messages of id other than the connected event.
    std::vector<RecordedMessage> events(int32_t id) {
        std::vector<RecordedMessage> found;
        for (auto& message : recorder.messagesFor(id)) {
            if (message.kind != MSG_KIND_CONNECTED) found.push_back(message);
        }
        return found;
    }

    Recorder& recorder = Recorder::instance();
    LoopbackServer server;
    Connections connections;  // declared after the server: every object is gone before it stops
};

TEST_F(Connection, SendsTheValidationPacketFirstThenPostsConnected) {
    ISocketServer* withDefault = connected(1);
    ASSERT_NE(withDefault, nullptr);
    quorlink::ValidateBlock own{};
    for (size_t i = 0; i < own.size(); ++i) own[i] = static_cast<uint8_t>(i * 3);
    ISocketServer* withOwn = connected(2, own.data());
    ASSERT_NE(withOwn, nullptr);

    ASSERT_TRUE(server.waitForPackets(1, 1, 10s));
    const std::vector<uint8_t> defaultBlock(build().defaultBlock->begin(), build().defaultBlock->end());
    const std::vector<uint8_t> ownBlock(own.begin(), own.end());
    for (const auto& [index, block] : {std::pair{size_t{0}, defaultBlock}, std::pair{size_t{1}, ownBlock}}) {
        const ServerPacket validation = server.packets(index).at(0);
        EXPECT_EQ(validation.mainCmd, 0);
        EXPECT_EQ(validation.subCmd, 2);
        EXPECT_EQ(validation.packetSize, 136);
        EXPECT_EQ(validation.dataKind, 1);
        EXPECT_EQ(validation.checkByte, expectedCheckByte(0, 2, validation.payload.data(), 128));
        EXPECT_EQ(validation.payload, block);
    }
    const RecordedMessage first = recorder.messagesFor(1).at(0);
    EXPECT_EQ(first.kind, static_cast<uint32_t>(MSG_KIND_CONNECTED));
    EXPECT_EQ(first.mainCmd, 0u);
    EXPECT_EQ(first.subCmd, 0u);
    EXPECT_FALSE(first.hasData);
    EXPECT_TRUE(withDefault->IsValid());
}

TEST_F(Connection, OwnerPacketsNeverGoOutBeforeTheValidationPacket) {
    ISocketServer* connection = connections.create(3);
    ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));
    // Sending at once, before the worker has connected: refused until the validation packet is out.
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!sent && std::chrono::steady_clock::now() < deadline)
        sent = connection->SendData(7, 7, nullptr, 0);
    ASSERT_TRUE(sent);
    ASSERT_TRUE(server.waitForPackets(0, 2, 10s));
    const auto packets = server.packets(0);
    EXPECT_EQ(packets[0].subCmd, 2);
    EXPECT_EQ(packets[1].mainCmd, 7);
}

TEST_F(Connection, PacketsTravelBothWaysWithTheirCommandsAndPayloads) {
    ISocketServer* connection = connected(4);
    ASSERT_NE(connection, nullptr);
    const std::vector<size_t> sizes = {0, 1, 10, 1000, build().largestPayload};
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::vector<uint8_t> payload(sizes[i]);
        for (size_t j = 0; j < payload.size(); ++j) payload[j] = static_cast<uint8_t>(j * 7 + i);
        ASSERT_TRUE(connection->SendData(static_cast<uint16_t>(100 + i), static_cast<uint16_t>(65535 - i),
                                         payload.empty() ? nullptr : payload.data(),
                                         static_cast<uint16_t>(payload.size())));
    }
    ASSERT_TRUE(server.waitForPackets(0, 1 + sizes.size(), 10s));
    const auto received = server.packets(0);
    for (size_t i = 0; i < sizes.size(); ++i) {
        const ServerPacket& packet = received[1 + i];
        EXPECT_EQ(packet.mainCmd, 100 + i);
        EXPECT_EQ(packet.subCmd, 65535 - i);
        EXPECT_EQ(packet.packetSize, sizes[i] + 8);
        EXPECT_EQ(packet.dataKind, 1);
        EXPECT_EQ(packet.checkByte, expectedCheckByte(packet.mainCmd, packet.subCmd, packet.payload.data(),
                                                      packet.payload.size()));
        for (size_t j = 0; j < packet.payload.size(); ++j) {
            ASSERT_EQ(packet.payload[j], static_cast<uint8_t>(j * 7 + i)) << "packet " << i << " byte " << j;
        }
    }

    // Server to client: any packet but a heartbeat is delivered, whatever its kind and check byte.
    std::vector<uint8_t> sloppy = framePacket(9, 9, std::vector<uint8_t>{1, 2, 3});
    sloppy[0] = 0;
    sloppy[1] ^= 0x5A;
    server.sendPacket(0, 5, 7, {10, 11, 12, 13, 14, 15});
    server.sendPacket(0, 0, 1);  // heartbeat: consumed by the worker
    server.sendPacket(0, 0, 2, {42});
    server.sendPacket(0, 0, 3);
    server.sendRaw(0, sloppy);
    server.sendPacket(0, 8, 8, std::vector<uint8_t>(16376, 0xA5));  // a 16384-byte packet
    ASSERT_TRUE(recorder.waitForKind(4, MSG_KIND_DATA, 5));
    const auto data = events(4);
    ASSERT_EQ(data.size(), 5u);
    EXPECT_EQ(data[0].mainCmd, 5u);
    EXPECT_EQ(data[0].subCmd, 7u);
    EXPECT_EQ(data[0].payload, (std::vector<uint8_t>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(data[1].mainCmd, 0u);
    EXPECT_EQ(data[1].subCmd, 2u);
    EXPECT_EQ(data[2].subCmd, 3u);
    EXPECT_FALSE(data[2].hasData) << "an 8-byte packet has no payload";
    EXPECT_EQ(data[3].payload, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(data[4].payload, std::vector<uint8_t>(16376, 0xA5));
}

TEST_F(Connection, SendLimitsOfThisBuild) {
    ISocketServer* connection = connected(5);
    ASSERT_NE(connection, nullptr);
    const std::vector<uint8_t> big(build().refusedPayload, 0x11);
    EXPECT_FALSE(connection->SendData(1, 1, big.data(), build().refusedPayload));
    EXPECT_FALSE(connection->SendData(1, 1, big.data(), 65535));
    EXPECT_TRUE(connection->SendData(1, 2, big.data(), build().largestPayload));
    EXPECT_TRUE(connection->SendData(1, 3, nullptr, 10));
    ASSERT_TRUE(server.waitForPackets(0, 3, 10s));
    const auto packets = server.packets(0);
    ASSERT_EQ(packets.size(), 3u) << "a refused packet sent something";
    EXPECT_EQ(packets[1].packetSize, build().largestPayload + 8);
    EXPECT_EQ(packets[2].packetSize, 18);
    EXPECT_EQ(packets[2].payload, std::vector<uint8_t>(10, 0));
}

TEST_F(Connection, PacketsArrivingInPiecesArePostedOnceWhole) {
    LoopbackServerOptions options;
    options.maxWritePiece = 3;  // the server writes 1..3 bytes at a time
    LoopbackServer slow(options);
    ASSERT_TRUE(slow.ok());
    ISocketServer* connection = connections.create(6);
    ASSERT_TRUE(connection->Connect("127.0.0.1", slow.port(), nullptr));
    ASSERT_TRUE(recorder.waitForKind(6, MSG_KIND_CONNECTED));
    std::vector<uint8_t> payload(700);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
    for (uint16_t i = 0; i < 4; ++i) slow.sendPacket(0, 1, i, payload);
    ASSERT_TRUE(recorder.waitForKind(6, MSG_KIND_DATA, 4));
    const auto data = events(6);
    ASSERT_EQ(data.size(), 4u);
    for (uint16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(data[i].subCmd, i);
        EXPECT_EQ(data[i].payload, payload);
    }
    connections.close(connection);
    EXPECT_TRUE(connections.closeAllAndDrain());
}

TEST_F(Connection, ConnectRefusesWhatItCannotAccept) {
    struct Case {
        const char* name;
        std::string host;
        bool nullHost;
    };
    for (const Case& c : {Case{"empty", "", false}, Case{"null", "", true},
                          Case{"256 characters", std::string(256, 'a'), false},
                          Case{"1000 characters", std::string(1000, 'b'), false}}) {
        ISocketServer* connection = connections.create(7);
        EXPECT_FALSE(connection->Connect(c.nullHost ? nullptr : c.host.c_str(), server.port(), nullptr))
            << c.name;
        EXPECT_FALSE(connection->SendData(1, 1, nullptr, 0)) << c.name;
    }
    // A closed object refuses (asked before any dispatch could delete it), and so does one that
    // was connected before.
    ISocketServer* closed = connections.create(8);
    connections.close(closed);
    EXPECT_FALSE(closed->Connect("127.0.0.1", server.port(), nullptr));
    EXPECT_FALSE(closed->IsValid());
    ISocketServer* twice = connected(9);
    ASSERT_NE(twice, nullptr);
    EXPECT_FALSE(twice->Connect("127.0.0.1", server.port(), nullptr));
    // The connected event can come before the server has accepted: wait for its validation packet.
    EXPECT_TRUE(server.waitForPackets(0, 1, std::chrono::seconds(10)));
    EXPECT_TRUE(connections.closeAllAndDrain());
    EXPECT_EQ(server.connectionCount(), 1u) << "a refused Connect started a worker";
    EXPECT_TRUE(recorder.messagesFor(7).empty());
}

TEST_F(Connection, AHostOf255CharactersIsAccepted) {
    // One label longer than DNS allows: the resolver refuses it without asking a name server.
    ISocketServer* connection = connections.create(10);
    ASSERT_TRUE(connection->Connect(std::string(255, 'h').c_str(), server.port(), nullptr));
    ASSERT_TRUE(recorder.waitForKind(10, MSG_KIND_ERROR));
    EXPECT_TRUE(isErrorEvent(events(10).at(0), 3));
}

TEST_F(Connection, EveryFailureEndsInOneErrorEventAndTheObjectIsFreedAfterClose) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // what the server sends
        bool thenCloses;             // and whether it closes the connection afterwards
        int code;
    };
    const std::vector<uint8_t> body = framePacket(1, 1, std::vector<uint8_t>(12, 9));
    auto header = [](uint16_t size) {
        return std::vector<uint8_t>{1, 0, static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8)};
    };
    const std::vector<Case> cases = {
        {"server closes", {}, true, 5},
        {"closes mid-header", {1, 0}, true, 5},
        {"closes mid-body", std::vector<uint8_t>(body.begin(), body.begin() + 11), true, 5},
        {"packetSize 7", header(7), false, 5},
        {"packetSize 0", header(0), false, 5},
        {"packetSize 16385", header(16385), false, 5},
        {"packetSize 65535", header(65535), false, 5},
    };
    int32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        ISocketServer* connection = connected(id);
        ASSERT_NE(connection, nullptr);
        const size_t index = static_cast<size_t>(id - 100);  // one server connection per case
        if (!c.bytes.empty()) server.sendRaw(index, c.bytes);
        if (c.thenCloses) server.closeConnection(index);
        ASSERT_TRUE(recorder.waitForKind(id, MSG_KIND_ERROR));
        const auto seen = events(id);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(isErrorEvent(seen[0], c.code));
        EXPECT_TRUE(connection->IsValid()) << "only Close clears it";
        EXPECT_FALSE(connection->Connect("127.0.0.1", server.port(), nullptr));
        // Parked by its worker, but not deleted before its owner closes it. The worker posts the
        // error event a moment before it stops running, so sends are refused only once it is parked.
        ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.logCount("m_pCashList push_back") >= 1; }));
        EXPECT_FALSE(connection->SendData(1, 1, nullptr, 0));
        recorder.pump(5);
        EXPECT_EQ(recorder.logCount("delete cash"), 0u);
        EXPECT_GE(recorder.logCount("didnot delete cash"), 5u);
        connections.close(connection);
        ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.logCount("delete cash") == 1; }));
        EXPECT_EQ(recorder.logCount("~CSocketService"), build().programBuild ? 0u : 1u);
        ++id;
    }
}

TEST_F(Connection, UnreachableHostsEndInConnectErrors) {
    struct Case {
        const char* name;
        std::string host;
        uint16_t port;
    };
    for (const Case& c :
         {Case{"refused", "127.0.0.1", closedLoopbackPort()}, Case{"unresolvable", unresolvableName(), 80}}) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        ISocketServer* connection = connections.create(20);
        ASSERT_TRUE(connection->Connect(c.host.c_str(), c.port, nullptr));
        ASSERT_TRUE(recorder.waitForKind(20, MSG_KIND_ERROR));
        const auto seen = recorder.messagesFor(20);
        ASSERT_EQ(seen.size(), 1u) << "no connected event before a failed connect";
        EXPECT_TRUE(isErrorEvent(seen[0], 3));
        connections.close(connection);
    }
    EXPECT_TRUE(connections.closeAllAndDrain());
}

TEST_F(Connection, ClosingEndsTheWorkerSilently) {
    ISocketServer* connection = connected(30);
    ASSERT_NE(connection, nullptr);
    server.sendRaw(0, std::vector<uint8_t>{1, 0, 20, 0, 5});  // half a packet
    connections.close(connection);
    EXPECT_TRUE(connections.closeAllAndDrain());
    server.sendRaw(0, std::vector<uint8_t>(15, 0));  // the rest, if anyone still listened
    EXPECT_TRUE(server.waitForPeerClosed(0, 10s));
    recorder.pump(10);
    EXPECT_EQ(events(30).size(), 0u) << "a closed connection posts nothing";
}

TEST_F(Connection, CloseBeforeTheWorkerConnectsPostsNothing) {
    for (int32_t id = 40; id < 45; ++id) {
        ISocketServer* connection = connections.create(id);
        ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));
        connections.close(connection);  // very likely before the worker got anywhere
    }
    EXPECT_TRUE(connections.closeAllAndDrain());
    for (int32_t id = 40; id < 45; ++id) {
        for (const auto& message : recorder.messagesFor(id))
            EXPECT_NE(message.kind, static_cast<uint32_t>(MSG_KIND_ERROR));
    }
}

TEST_F(Connection, AnObjectThatWasNeverConnectedIsFreedByClose) {
    ISocketServer* never = connections.create(50);
    ISocketServer* refused = connections.create(51);
    EXPECT_FALSE(refused->Connect("", server.port(), nullptr));
    connections.close(never);
    connections.close(refused);
    EXPECT_TRUE(connections.closeAllAndDrain());
    EXPECT_EQ(recorder.logCount("delete cash"), 2u);
    EXPECT_TRUE(recorder.messagesFor(50).empty());
}

// Which connection ids the service reported done with, and how many messages had been delivered
// by then; the service's end listener while it exists.
class EndRecorder {
public:
    EndRecorder() {
        s_ends.clear();
        quorlink::setConnectionEndListener(&record);
    }
    ~EndRecorder() { quorlink::setConnectionEndListener(nullptr); }
    // How often id was reported, and the messages delivered before its first report.
    size_t count(int32_t id) const {
        size_t n = 0;
        for (const auto& end : s_ends) n += end.first == id;
        return n;
    }
    size_t deliveredBefore(int32_t id) const {
        for (const auto& end : s_ends)
            if (end.first == id) return end.second;
        return 0;
    }

private:
    static void record(int32_t id) { s_ends.emplace_back(id, Recorder::instance().messages().size()); }
    static inline std::vector<std::pair<int32_t, size_t>> s_ends;  // the dispatching thread's
};

// A connection whose owner never closes it after its error stays parked, and holds up no object
// parked after it: those are deleted and their ids reported done with, after their last message.
TEST_F(Connection, AnOwnerThatNeverClosesHoldsUpNoOtherObject) {
    EndRecorder ends;
    ISocketServer* failed = connected(60);
    ISocketServer* closedLater = connected(61);
    ASSERT_NE(failed, nullptr);
    ASSERT_NE(closedLater, nullptr);
    server.closeConnection(0);
    ASSERT_TRUE(recorder.waitForKind(60, MSG_KIND_ERROR));
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.logCount("m_pCashList push_back") == 1; }));
    ISocketServer* neverConnected = connections.create(62);
    connections.close(closedLater);
    connections.close(neverConnected);
    ASSERT_TRUE(recorder.pumpUntil([&] { return recorder.logCount("delete cash") == 2; }))
        << "the closed objects behind the failed one were not deleted";
    const size_t held = recorder.logCount("didnot delete cash");
    recorder.pump(10);
    EXPECT_EQ(recorder.logCount("didnot delete cash"), held + 10) << "once a pass while the failed one stays";
    EXPECT_EQ(recorder.logCount("delete cash"), 2u);
    EXPECT_EQ(ends.count(61), 1u);
    EXPECT_EQ(ends.count(62), 1u);
    EXPECT_EQ(ends.count(60), 0u) << "an object never closed is never deleted";

    connections.close(failed);
    recorder.pump(1);
    EXPECT_EQ(recorder.logCount("delete cash"), 3u);
    const std::vector<RecordedMessage> delivered = recorder.messages();
    ASSERT_EQ(ends.count(60), 1u);
    ASSERT_LE(ends.deliveredBefore(60), delivered.size());
    for (size_t i = ends.deliveredBefore(60); i < delivered.size(); ++i) {
        EXPECT_NE(delivered[i].serverId, 60) << "a message of 60 after its end";
    }
    recorder.pump(10);
    EXPECT_EQ(ends.count(60), 1u);
}

TEST_F(Connection, WaitTimesBelowMinusOneNeverSleepForever) {
    ISocketServer* connection = connected(70);
    ASSERT_NE(connection, nullptr);
    connection->SetWaitTime(-5);
    connection->SetHeartbeatKeep(false);  // stored only
    server.sendPacket(0, 2, 2, {1});
    server.sendPacket(0, 2, 3, {2});
    ASSERT_TRUE(recorder.waitForKind(70, MSG_KIND_DATA, 2, 10s));
    EXPECT_TRUE(connection->SendData(3, 3, nullptr, 0));
    EXPECT_TRUE(server.waitForPackets(0, 2, 10s));
}

TEST_F(Connection, ManyOwnerPacketsArriveWholeAndInOrder) {
    ISocketServer* connection = connected(80);
    ASSERT_NE(connection, nullptr);
    std::vector<uint8_t> payload(5000, 0x3C);
    for (uint16_t i = 0; i < 300; ++i) ASSERT_TRUE(connection->SendData(2, i, payload.data(), 5000));
    ASSERT_TRUE(server.waitForPackets(0, 301, 20s));
    EXPECT_FALSE(server.sawBadHeader(0));
    const auto packets = server.packets(0);
    for (uint16_t i = 0; i < 300; ++i) {
        EXPECT_EQ(packets[1 + i].subCmd, i);
        EXPECT_EQ(packets[1 + i].payloadHash, fnv1a64(payload.data(), payload.size()));
    }
}

// A send that waits in a blocking socket because the server stopped reading. It holds the
// connection's send lock for as long as it waits, yet must not outlive the connection: once the
// worker fails (here on its receive timeout), the send returns false, the error event arrives, and
// the object is deleted after Close. The fake clock moves the timers; the owner sends on a thread of
// its own, since its send blocks.
class BlockedSend : public ::testing::Test {
protected:
    void SetUp() override {
        if (!build().programBuild) GTEST_SKIP() << "the library's sends give up on a full buffer after 10 s";
        recorder.clear();
        ASSERT_TRUE(peer.ok());
    }

    // The owner's side: sends 8000-byte packets until one is refused or fails.
    struct Owner {
        explicit Owner(ISocketServer* connection)
            : thread([this, connection] {
                  const std::vector<uint8_t> payload(8000, 0x5A);
                  for (int i = 0; i < 100000 && connection->SendData(1, 1, payload.data(), 8000); ++i) ++sent;
                  done = true;
              }) {}
        ~Owner() { thread.join(); }

        // True once sending has stood still for half a second without the loop having ended: a send
        // waits in the socket. A starved machine can only make this answer early, which the test
        // survives (the send then fails all the same, only sooner).
        bool waitUntilBlocked() const {
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            size_t seen = sent;
            auto still = std::chrono::steady_clock::now();
            while (!done && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);
                if (sent != seen) {
                    seen = sent;
                    still = std::chrono::steady_clock::now();
                } else if (std::chrono::steady_clock::now() - still >= 500ms) {
                    return true;
                }
            }
            return false;
        }
        bool waitUntilDone(std::chrono::milliseconds timeout) const {
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
            return done;
        }

        std::atomic<size_t> sent{0};
        std::atomic<bool> done{false};
        std::thread thread;
    };

    FakeClock clock;  // declared first: restored only after every connection is gone
    Recorder& recorder = Recorder::instance();
    DeafListener peer;
    Connections connections;
};

TEST_F(BlockedSend, FailsOnceTheConnectionFails) {
    struct Case {
        const char* name;
        int64_t heartbeatDue;  // moved on the clock first: a heartbeat falls due while the send waits
        int32_t timeout;       // the receive timeout then set, and moved on the clock
    };
    const Case cases[] = {
        {"the receive timeout expires", 0, 1000},
        {"a heartbeat falls due, then the default receive timeout expires", 15001, 90000},
    };
    int32_t id = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        ISocketServer* connection = connections.create(id);
        connection->SetDelayTime(0);  // no timeout while the buffers fill
        ASSERT_TRUE(connection->Connect("127.0.0.1", peer.port(), nullptr));
        ASSERT_TRUE(recorder.waitForKind(id, MSG_KIND_CONNECTED));
        ASSERT_TRUE(peer.accept(10000));
        {
            Owner owner(connection);
            const bool blocked = owner.waitUntilBlocked();
            if (!blocked) peer.closeAccepted();  // ends the sends, so the thread can be joined
            ASSERT_TRUE(blocked) << "the sends never blocked (" << owner.sent << " sent)";
            if (c.heartbeatDue != 0) {
                clock.advance(c.heartbeatDue);
                // Let the worker reach its heartbeat before the timeout is due: on a starved machine it
                // may see both at once, and the case then passes without testing the heartbeat.
                std::this_thread::sleep_for(300ms);
            }
            connection->SetDelayTime(c.timeout);
            clock.advance(c.timeout);
            const bool ended = owner.waitUntilDone(20s);
            // Free a send that is still stuck, so the thread can be joined: the peer's reset fails it.
            if (!ended) peer.closeAccepted();
            EXPECT_TRUE(ended) << "the send still waits after the connection failed";
        }
        ASSERT_TRUE(recorder.waitForKind(id, MSG_KIND_ERROR));
        const std::vector<RecordedMessage> seen = recorder.messagesFor(id);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_TRUE(isErrorEvent(seen[1], 6));
        EXPECT_FALSE(connection->SendData(1, 1, nullptr, 0));
        connections.close(connection);
        EXPECT_TRUE(connections.closeAllAndDrain());
        peer.closeAccepted();
    }
}

}  // namespace
