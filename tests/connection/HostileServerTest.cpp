// The connection service against a hostile loopback server, in the build this file is compiled
// into: floods that the host does not keep up with, packets dripped a byte at a time, headers that
// lie about their size, closes and resets in the middle of a packet, a header and then silence, and
// hundreds of connections opened and closed at once. Nothing may crash or grow without bound; every
// packet that the server sent whole arrives once, whole and in order, and every connection ends
// with the error event its failure calls for.
//
// What the queue holds is read through the service's peak seam (CQuorlink::takeQueuePeak), the
// most that one connection had waiting since the last reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CQuorlink.h"
#include "CSocketService.h"
#include "GlobalQuorlink.h"
#include "Harness.h"
#include "HostileModes.h"
#include "LoopbackServer.h"
#include "QuorlinkSettings.h"
#include "ServerFraming.h"

namespace {

using namespace quorlink_test;
using quorlink::QueueCounts;
using quorlink::QueueLimit;

const QueueLimit kDefaultLimit{quorlink::DEFAULT_QUEUE_LIMIT_MESSAGES, quorlink::DEFAULT_QUEUE_LIMIT_BYTES};

// Sets the queue bound for one test and puts the default back afterwards.
class QueueLimitScope {
public:
    explicit QueueLimitScope(QueueLimit limit) { quorlink::setQueueLimit(limit); }
    ~QueueLimitScope() { quorlink::setQueueLimit(kDefaultLimit); }
};

CQuorlink& service() {
    return *getGlobalQuorlink();
}

// What one queued message costs against the bound: its payload and its record.
uint64_t messageCost(size_t payload) {
    return payload + sizeof(CMessage);
}

// The host's side of a flood: checks each packet on arrival against what the server made, and
// that the server's close is reported only after the last packet.
class FloodChecker : public IMessageRespon {
public:
    FloodChecker(int32_t serverId, size_t payloadSize) : m_serverId(serverId), m_payloadSize(payloadSize) {}

    void ReceiveMessage(CMessage* message) override {
        if (message->serverId != m_serverId)
            return fail("message for id " + std::to_string(message->serverId));
        if (message->kind == MSG_KIND_ERROR) {
            ++errors;
            errorMain = message->mainCmd;
            errorSub = message->subCmd;
            dataBeforeError = received;
            return;
        }
        if (message->kind != MSG_KIND_DATA) return fail("kind " + std::to_string(message->kind));
        const std::vector<uint8_t> expected = floodPayload(received, m_payloadSize);
        const bool same = message->mainCmd == kFloodMain && message->subCmd == (received & 0xFFFF) &&
                          message->dataSize == expected.size() &&
                          std::memcmp(message->data, expected.data(), expected.size()) == 0;
        if (!same) {
            return fail("packet " + std::to_string(received) + ": sub " + std::to_string(message->subCmd) +
                        " size " + std::to_string(message->dataSize));
        }
        ++received;
    }

    size_t received = 0;
    size_t errors = 0;
    uint32_t errorMain = 0;
    uint32_t errorSub = 0;
    size_t dataBeforeError = 0;
    std::string firstFailure;

private:
    void fail(const std::string& what) {
        if (firstFailure.empty()) firstFailure = what;
    }

    int32_t m_serverId;
    size_t m_payloadSize;
};

// The peak seam, kept as a running maximum by the test.
struct PeakWatch {
    QueueCounts peak;
    void sample() {
        const QueueCounts now = service().takeQueuePeak();
        peak.messages = std::max(peak.messages, now.messages);
        peak.bytes = std::max(peak.bytes, now.bytes);
    }
    bool atBound(const QueueLimit& limit) const {
        return peak.messages >= limit.messages || peak.bytes >= limit.bytes;
    }
};

struct FloodCase {
    const char* name;
    size_t payload;
    size_t packets;
};

// Large packets reach the byte bound first, small ones the message bound; each flood is several
// times the bound and several times what the loopback socket buffers hold.
const FloodCase kFloods[] = {
    {"largest packets a server can send", 16376, 6000},
    {"small packets", 256, 200000},
};

TEST(HostileServer, AFloodIsHeldBackAtTheQueueBoundAndArrivesWholeAndInOrder) {
    const QueueLimit limit = quorlink::queueLimit();
    ASSERT_EQ(limit.messages, quorlink::DEFAULT_QUEUE_LIMIT_MESSAGES);
    ASSERT_EQ(limit.bytes, quorlink::DEFAULT_QUEUE_LIMIT_BYTES);
    const auto patience = std::chrono::seconds(kThreadSanitizer ? 600 : 180);
    int32_t serverId = 3100;
    for (const FloodCase& flood : kFloods) {
        SCOPED_TRACE(flood.name);
        Recorder::instance().clear();
        LoopbackServer server;
        ASSERT_TRUE(server.ok()) << server.error();
        Connections connections;
        ISocketServer* connection = connections.create(++serverId);
        ASSERT_NE(connection, nullptr);
        ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));
        ASSERT_TRUE(Recorder::instance().waitForKind(serverId, MSG_KIND_CONNECTED));

        PeakWatch watch;
        watch.sample();
        watch.peak = {};
        const size_t payloadSize = flood.payload;
        server.flood(0, flood.packets, [payloadSize](size_t seq) {
            return framePacket(kFloodMain, static_cast<uint16_t>(seq), floodPayload(seq, payloadSize));
        });
        server.closeConnection(0);  // once the whole flood is out

        // The host does not dispatch: the queue fills up to the bound and no further.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!watch.atBound(limit) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            watch.sample();
        }
        ASSERT_TRUE(watch.atBound(limit)) << "queue held " << watch.peak.messages << " messages";
        // Watch it for a while: the worker stays paused and TCP holds the server back.
        for (const auto until = std::chrono::steady_clock::now() + 300ms;
             std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(1ms);
            watch.sample();
        }
        EXPECT_LT(server.floodQueued(0), flood.packets) << "the server was not held back";
        EXPECT_LE(watch.peak.messages, limit.messages);
        EXPECT_LT(watch.peak.bytes, limit.bytes + messageCost(payloadSize));

        // Now the host dispatches as the program does, 100 a frame: the worker reads on, the queue
        // stays within the bound, and every packet arrives once, whole and in order.
        FloodChecker checker(serverId, payloadSize);
        while (checker.errors == 0 && checker.firstFailure.empty() &&
               std::chrono::steady_clock::now() < deadline) {
            GetQuorlink()->DispatchMessages(&checker, 100);
            watch.sample();
        }
        EXPECT_EQ(checker.firstFailure, "");
        EXPECT_EQ(checker.received, flood.packets);
        // The server's close comes after all of its data.
        EXPECT_EQ(checker.dataBeforeError, flood.packets);
        EXPECT_EQ(checker.errors, 1u);
        EXPECT_LE(watch.peak.messages, limit.messages);
        EXPECT_LT(watch.peak.bytes, limit.bytes + messageCost(payloadSize));
    }
}

// The bound is a setting: a small one of 4 messages pauses the worker after 4 packets, and the
// host does not dispatch until the test says so. The clock is the test's.
class PausedConnection : public ::testing::Test {
protected:
    static constexpr int32_t kId = 3201;

    // Connects, lets the server send `packets` packets of 100 bytes, and waits until the worker has
    // posted 4 of them and paused.
    void startPaused(uint16_t packets) {
        Recorder::instance().clear();
        ASSERT_TRUE(server.ok()) << server.error();
        ISocketServer* connection = connections.create(kId);
        ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));
        ASSERT_TRUE(Recorder::instance().waitForKind(kId, MSG_KIND_CONNECTED));
        ASSERT_TRUE(server.waitForPackets(0, 1, 10s));  // the validation packet
        service().takeQueuePeak();
        for (uint16_t seq = 0; seq < packets; ++seq)
            server.sendPacket(0, kFloodMain, seq, floodPayload(seq, 100));
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (watch.peak.messages < 4 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            watch.sample();
        }
        ASSERT_EQ(watch.peak.messages, 4u);
    }

    QueueLimitScope scope{{4, kDefaultLimit.bytes}};
    FakeClock clock;
    LoopbackServer server;
    Connections connections;
    PeakWatch watch;
};

// While it is paused, heartbeats go on, and the receive timeout does not fire while the server's
// data waits in our socket.
TEST_F(PausedConnection, KeepsItsHeartbeatAndDoesNotTimeOutOnItsOwnBackPressure) {
    startPaused(10);
    // A heartbeat after 15 quiet seconds, then well past the receive timeout (90 s), then another
    // heartbeat: the worker is still there, and did not fail.
    clock.advance(15001);
    ASSERT_TRUE(server.waitForPackets(0, 2, 10s));
    clock.advance(90000);
    clock.advance(15001);
    ASSERT_TRUE(server.waitForPackets(0, 3, 10s));
    EXPECT_FALSE(server.peerClosed(0));
    watch.sample();
    EXPECT_EQ(watch.peak.messages, 4u);

    // Dispatch makes room: all ten packets arrive, in order, with no error.
    ASSERT_TRUE(Recorder::instance().waitForKind(kId, MSG_KIND_DATA, 10));
    const auto messages = Recorder::instance().messagesFor(kId);
    ASSERT_EQ(messages.size(), 11u);
    for (uint16_t seq = 0; seq < 10; ++seq) {
        EXPECT_EQ(messages[1 + seq].subCmd, seq);
        EXPECT_EQ(messages[1 + seq].payload, floodPayload(seq, 100));
    }
}

TEST_F(PausedConnection, StillTimesOutWhenTheServerFallsSilent) {
    startPaused(4);
    clock.advance(CSocketService::DEFAULT_DELAY_TIME_MS);
    ASSERT_TRUE(Recorder::instance().waitForKind(kId, MSG_KIND_ERROR));
    const auto messages = Recorder::instance().messagesFor(kId);
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(Recorder::instance().countKind(kId, MSG_KIND_DATA), 4u);
    EXPECT_TRUE(isErrorEvent(messages.back(), 6));
}

TEST(HostileServer, EachHostileModeEndsTheConnectionWithItsErrorAndNothingElse) {
    int32_t id = 3300;
    for (const HostileMode& hostile : hostileModes()) {
        SCOPED_TRACE(hostile.name);
        Recorder::instance().clear();
        LoopbackServerOptions options;
        options.maxWritePiece = hostile.drip;
        LoopbackServer server(options);
        ASSERT_TRUE(server.ok()) << server.error();
        Connections connections;
        ISocketServer* connection = connections.create(++id);
        // Only a silence may end in a timeout; a short one keeps the test quick.
        connection->SetDelayTime(hostile.code == 6 ? 400 : 0);
        ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));
        ASSERT_TRUE(Recorder::instance().waitForKind(id, MSG_KIND_CONNECTED));

        for (size_t seq = 0; seq < hostile.payloads.size(); ++seq) {
            server.sendPacket(0, kFloodMain, static_cast<uint16_t>(seq), hostile.payloads[seq]);
        }
        // The whole packets are in before the tail comes, so a reset cannot take them away.
        ASSERT_TRUE(Recorder::instance().waitForKind(id, MSG_KIND_DATA, hostile.payloads.size()));
        if (!hostile.tail.empty()) server.sendRaw(0, hostile.tail);
        if (hostile.ending == Ending::Close) server.closeConnection(0);
        if (hostile.ending == Ending::Reset) server.resetConnection(0);

        ASSERT_TRUE(Recorder::instance().waitForKind(id, MSG_KIND_ERROR));
        // A few more rounds of dispatch: nothing follows the error.
        for (int round = 0; round < 5; ++round) Recorder::instance().pump();
        const auto messages = Recorder::instance().messagesFor(id);
        ASSERT_EQ(messages.size(), hostile.payloads.size() + 2);
        EXPECT_EQ(messages.front().kind, static_cast<uint32_t>(MSG_KIND_CONNECTED));
        for (size_t seq = 0; seq < hostile.payloads.size(); ++seq) {
            const RecordedMessage& data = messages[1 + seq];
            EXPECT_EQ(data.kind, static_cast<uint32_t>(MSG_KIND_DATA));
            EXPECT_EQ(data.subCmd, seq);
            EXPECT_EQ(data.payload, hostile.payloads[seq]);
        }
        EXPECT_TRUE(isErrorEvent(messages.back(), hostile.code));
        EXPECT_TRUE(connection->IsValid());
    }
}

// 300 connections at once, each echoed one packet; half of them then lose their server, the rest
// are closed by their owner. Every object is deleted afterwards.
TEST(HostileServer, ThreeHundredConnectionsAtOnce) {
    constexpr int kCount = 300;
    constexpr int32_t kFirstId = 4000;
    const auto patience = std::chrono::seconds(kThreadSanitizer ? 600 : 180);
    Recorder& recorder = Recorder::instance();
    recorder.clear();
    LoopbackServerOptions options;
    options.echo = true;
    LoopbackServer server(options);
    ASSERT_TRUE(server.ok()) << server.error();
    Connections connections;
    const WorkerPriority priority;
    std::vector<ISocketServer*> sockets;
    for (int i = 0; i < kCount; ++i) {
        ISocketServer* connection = connections.create(kFirstId + i);
        ASSERT_NE(connection, nullptr);
        connection->SetDelayTime(0);  // slow runs: the timeout is not what this test is about
        ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));
        priority.lowerNewThreads();
        sockets.push_back(connection);
    }
    auto countAll = [&](uint32_t kind) {
        size_t total = 0;
        for (const auto& message : recorder.messages()) total += message.kind == kind;
        return total;
    };
    ASSERT_TRUE(recorder.pumpUntil([&] { return countAll(MSG_KIND_CONNECTED) == kCount; }, patience));
    const std::vector<uint8_t> payload = {1, 2, 3, 4};
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(sockets[i]->SendData(1, static_cast<uint16_t>(i), payload.data(), 4));
    }
    ASSERT_TRUE(recorder.pumpUntil([&] { return countAll(MSG_KIND_DATA) == kCount; }, patience));
    for (int i = 0; i < kCount; ++i) {
        const auto data = recorder.messagesFor(kFirstId + i);
        ASSERT_EQ(data.size(), 2u);
        EXPECT_EQ(data[1].subCmd, static_cast<uint32_t>(i));
        EXPECT_EQ(data[1].payload, payload);
    }
    ASSERT_EQ(server.connectionCount(), static_cast<size_t>(kCount));
    for (size_t index = 0; index < static_cast<size_t>(kCount); index += 2) server.closeConnection(index);
    ASSERT_TRUE(recorder.pumpUntil([&] { return countAll(MSG_KIND_ERROR) == kCount / 2; }, patience));
    EXPECT_TRUE(connections.closeAllAndDrain(patience));
}

// Connections opened and closed in quick succession, closed at every stage of their life: before
// Connect, at once after it, once connected, and right after sending. Every object is deleted and
// nothing but a connected event is reported for a connection that its owner closed.
TEST(HostileServer, ConnectCloseChurn) {
    constexpr int kRounds = 240;
    constexpr int32_t kFirstId = 5000;
    Recorder& recorder = Recorder::instance();
    recorder.clear();
    LoopbackServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    Connections connections;
    const std::vector<uint8_t> payload = floodPayload(0, 64);
    for (int round = 0; round < kRounds; ++round) {
        const int32_t id = kFirstId + round;
        ISocketServer* connection = connections.create(id);
        ASSERT_NE(connection, nullptr);
        const int stage = round % 4;
        if (stage > 0) {
            ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));
        }
        if (stage >= 2) {
            ASSERT_TRUE(recorder.waitForKind(id, MSG_KIND_CONNECTED));
        }
        if (stage == 3) {
            EXPECT_TRUE(connection->SendData(9, 9, payload.data(), 64));
        }
        connections.close(connection);
        recorder.pump(1);
    }
    EXPECT_TRUE(connections.closeAllAndDrain(std::chrono::seconds(kThreadSanitizer ? 300 : 60)));
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& message : recorder.messagesFor(kFirstId + round)) {
            EXPECT_EQ(message.kind, static_cast<uint32_t>(MSG_KIND_CONNECTED)) << "round " << round;
        }
    }
}

}  // namespace
