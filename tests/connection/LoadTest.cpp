// Many connections at once: 200 connections to the loopback server, 500 packets each way per
// connection (on Windows, where the tests run under Wine and every socket call passes through its
// server process, 50 connections and 100 packets), random sizes up to the build's limit, the
// server writing in random small pieces.
// Every packet must arrive once, whole and in order, in both directions; after Close every
// connection object must be deleted by dispatch.
//
// The workers' priority is lowered as they start (WorkerPriority).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "Harness.h"
#include "LoopbackServer.h"
#include "ServerFraming.h"

namespace {

using namespace quorlink_test;

#if defined(_WIN32)
constexpr int kConnections = 50;
constexpr int kPackets = 100;  // each way, per connection
#else
constexpr int kConnections = 200;
constexpr int kPackets = 500;  // each way, per connection
#endif
constexpr int32_t kFirstId = 1000;

// Deterministic packet contents, so both sides can check what they got without keeping copies.
uint16_t sizeFor(int connection, int seq) {
    const uint16_t limit = build().largestPayload;
    if (seq == 0) return limit;
    if (seq == 1) return 0;
    uint64_t x = static_cast<uint64_t>(connection) * 0x9E3779B97F4A7C15ULL +
                 static_cast<uint64_t>(seq) * 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 29;
    // Mostly small packets, every tenth anywhere up to the limit.
    return static_cast<uint16_t>(seq % 10 == 0 ? x % (limit + 1u) : x % 2048);
}

void fillPayload(int connection, int seq, uint8_t* out, size_t size) {
    uint64_t state =
        0x2545F4914F6CDD1DULL ^ (static_cast<uint64_t>(connection) << 32) ^ static_cast<uint64_t>(seq);
    for (size_t i = 0; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(out + i, &state, std::min<size_t>(8, size - i));
    }
}

// The owner's receiver: checks every echo on arrival, keeps nothing but counters.
class EchoChecker : public IMessageRespon {
public:
    EchoChecker() : m_next(kConnections, 0), m_connected(kConnections, false), m_scratch(16384) {}

    void ReceiveMessage(CMessage* message) override {
        const int connection = message->serverId - kFirstId;
        if (connection < 0 || connection >= kConnections) {
            ++failures;
            return;
        }
        if (message->kind == MSG_KIND_CONNECTED) {
            m_connected[connection] = true;
            ++connected;
            return;
        }
        if (message->kind != MSG_KIND_DATA) {
            ++failures;
            if (firstFailure.empty())
                firstFailure =
                    "kind " + std::to_string(message->kind) + " main " + std::to_string(message->mainCmd);
            return;
        }
        const int seq = m_next[connection]++;
        const size_t size = sizeFor(connection, seq);
        fillPayload(connection, seq, m_scratch.data(), size);
        const bool same =
            message->mainCmd == static_cast<uint32_t>(connection + 1) &&
            message->subCmd == static_cast<uint32_t>(seq) && message->dataSize == size &&
            (size == 0 ? message->data == nullptr : std::memcmp(message->data, m_scratch.data(), size) == 0);
        if (!same) {
            ++failures;
            if (firstFailure.empty()) {
                firstFailure = "connection " + std::to_string(connection) + " expected seq " +
                               std::to_string(seq) + " size " + std::to_string(size) + ", got sub " +
                               std::to_string(message->subCmd) + " size " + std::to_string(message->dataSize);
            }
        }
        ++echoes;
    }

    size_t connected = 0;
    size_t echoes = 0;
    size_t failures = 0;
    std::string firstFailure;

private:
    std::vector<int> m_next;
    std::vector<bool> m_connected;
    std::vector<uint8_t> m_scratch;
};

TEST(Load, ManyConnectionsExchangeEveryPacketOnceWholeAndInOrder) {
    const int packets = kPackets;
    Recorder::instance().clear();
    LoopbackServerOptions options;
    options.echo = true;
    options.maxWritePiece = 512;
    options.keepPayloads = false;
    LoopbackServer server(options);
    ASSERT_TRUE(server.ok()) << server.error();

    Connections connections;
    std::vector<ISocketServer*> sockets(kConnections, nullptr);
    const WorkerPriority priority;
    for (int i = 0; i < kConnections; ++i) {
        sockets[i] = connections.create(kFirstId + i);
        ASSERT_NE(sockets[i], nullptr);
        // Long runs on slow machines: the receive timeout is not what this test is about.
        sockets[i]->SetDelayTime(0);
        ASSERT_TRUE(sockets[i]->Connect("127.0.0.1", server.port(), nullptr));
        priority.lowerNewThreads();
    }

    EchoChecker checker;
    IQuorlink* service = GetQuorlink();
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::seconds(kThreadSanitizer ? 600 : 240);
    while (checker.connected < kConnections && checker.failures == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        service->DispatchMessages(&checker, 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(checker.connected, static_cast<size_t>(kConnections)) << checker.firstFailure;

    std::vector<uint8_t> payload(16384);
    for (int seq = 0; seq < packets; ++seq) {
        for (int i = 0; i < kConnections; ++i) {
            const uint16_t size = sizeFor(i, seq);
            fillPayload(i, seq, payload.data(), size);
            ASSERT_TRUE(sockets[i]->SendData(static_cast<uint16_t>(i + 1), static_cast<uint16_t>(seq),
                                             size > 0 ? payload.data() : nullptr, size))
                << "connection " << i << " packet " << seq;
        }
        service->DispatchMessages(&checker, 2000);
        ASSERT_EQ(checker.failures, 0u) << checker.firstFailure;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "sending took too long";
    }
    const size_t expected = static_cast<size_t>(kConnections) * packets;
    while (checker.echoes < expected && checker.failures == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        service->DispatchMessages(&checker, 2000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(checker.failures, 0u) << checker.firstFailure;
    EXPECT_EQ(checker.echoes, expected);

    // What the server received: the validation packet, then every packet once, whole and in order
    // (with the workers' heartbeats in between on a long run).
    ASSERT_EQ(server.connectionCount(), static_cast<size_t>(kConnections));
    std::vector<bool> seen(kConnections, false);
    for (size_t index = 0; index < server.connectionCount(); ++index) {
        std::vector<ServerPacket> received;
        for (auto& packet : server.packets(index)) {
            if (packet.mainCmd != 0 || packet.subCmd != 1) received.push_back(std::move(packet));
        }
        ASSERT_EQ(received.size(), static_cast<size_t>(packets) + 1) << "server connection " << index;
        EXPECT_FALSE(server.sawBadHeader(index));
        EXPECT_EQ(received[0].subCmd, 2);
        const int connection = received[1].mainCmd - 1;
        ASSERT_TRUE(connection >= 0 && connection < kConnections && !seen[connection]);
        seen[connection] = true;
        for (int seq = 0; seq < packets; ++seq) {
            const ServerPacket& packet = received[1 + seq];
            const uint16_t size = sizeFor(connection, seq);
            fillPayload(connection, seq, payload.data(), size);
            ASSERT_EQ(packet.mainCmd, connection + 1);
            ASSERT_EQ(packet.subCmd, seq);
            ASSERT_EQ(packet.payloadSize, size);
            ASSERT_EQ(packet.payloadHash, fnv1a64(payload.data(), size))
                << "connection " << connection << " seq " << seq;
        }
    }

    const size_t deletesBefore = Recorder::instance().totalDeletes();
    EXPECT_TRUE(connections.closeAllAndDrain(std::chrono::seconds(120)));
    EXPECT_EQ(Recorder::instance().totalDeletes() - deletesBefore, static_cast<size_t>(kConnections));
    std::printf("[ load ] %d connections x %d packets each way in %.1f s\n", kConnections, packets,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
