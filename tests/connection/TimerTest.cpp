// Heartbeat and receive timeout. The 15-second heartbeat interval and the default 90-second
// timeout run on a fake clock; one test uses the real clock with a short timeout.
//
// Checks that something does NOT happen watch for a short real-time window: a starved machine can
// only make them pass wrongly, never fail wrongly.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Harness.h"
#include "LoopbackServer.h"

namespace {

using namespace quorlink_test;

constexpr auto kQuietWindow = std::chrono::milliseconds(300);

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::instance().clear();
        ASSERT_TRUE(server.ok()) << server.error();
    }

    ISocketServer* connected(int32_t id, int32_t delay) {
        ISocketServer* connection = connections.create(id);
        connection->SetDelayTime(delay);
        const size_t index = server.connectionCount();  // the server numbers its connections in order
        if (!connection->Connect("127.0.0.1", server.port(), nullptr)) return nullptr;
        if (!recorder.waitForKind(id, MSG_KIND_CONNECTED)) return nullptr;
        if (!server.waitForConnections(index + 1, 10s)) return nullptr;
        if (!settled(server, id, index)) return nullptr;
        return connection;
    }
    // The worker posts the connected event a moment before it reads the clock for its timers. A
    // packet delivered before the test moves the clock proves that the worker has taken its starting
    // time from the unmoved clock, however slowly a loaded machine ran it.
    bool settled(LoopbackServer& from, int32_t id, size_t serverConnection = 0) {
        const size_t before = recorder.countKind(id, MSG_KIND_DATA);
        from.sendPacket(serverConnection, 9, 9);
        return recorder.waitForKind(id, MSG_KIND_DATA, before + 1);
    }

    size_t heartbeats() const {
        size_t count = 0;
        for (const auto& packet : server.packets(0)) count += packet.mainCmd == 0 && packet.subCmd == 1;
        return count;
    }
    bool waitForHeartbeats(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (heartbeats() < count && std::chrono::steady_clock::now() < deadline) {
            server.waitForPackets(0, server.packetCount(0) + 1, 50ms);
        }
        return heartbeats() >= count;
    }
    bool stillNoError(int32_t id) {
        recorder.pumpUntil([] { return false; }, kQuietWindow);
        return recorder.countKind(id, MSG_KIND_ERROR) == 0;
    }
    // Delivers a packet from the server and waits until the worker has posted it: from then on
    // the worker has seen the clock's current value.
    void deliver(int32_t id, uint16_t mainCmd, uint16_t subCmd) {
        const size_t before = recorder.countKind(id, MSG_KIND_DATA);
        server.sendPacket(0, mainCmd, subCmd);
        ASSERT_TRUE(recorder.waitForKind(id, MSG_KIND_DATA, before + 1));
    }

    FakeClock clock;  // declared first: restored only after every connection is gone
    Recorder& recorder = Recorder::instance();
    LoopbackServer server;
    Connections connections;
};

TEST_F(Timers, HeartbeatGoesOutAfterMoreThan15SecondsOfQuiet) {
    ISocketServer* connection = connected(1, 0);  // no receive timeout
    ASSERT_NE(connection, nullptr);
    connection->SetHeartbeatKeep(false);  // has no effect: heartbeats are always sent
    const int64_t start = clock.now();

    clock.set(start + 14000);
    EXPECT_TRUE(connection->SendData(3, 3, nullptr, 0));  // the owner's packets do not count
    clock.set(start + 15000);
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_EQ(heartbeats(), 0u) << "exactly 15000 ms is not more than 15000";

    clock.set(start + 15001);
    ASSERT_TRUE(waitForHeartbeats(1));
    const auto packets = server.packets(0);
    EXPECT_EQ(packets.back().packetSize, 8);
    EXPECT_EQ(packets.back().dataKind, 1);
    EXPECT_EQ(packets.back().checkByte, 0xFF);  // plain bytes 00 00 01 00

    clock.set(start + 30002);
    ASSERT_TRUE(waitForHeartbeats(2));
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_EQ(heartbeats(), 2u) << "one heartbeat per interval";
}

TEST_F(Timers, AReceivedPacketPostponesTheHeartbeat) {
    ISocketServer* connection = connected(2, 0);
    ASSERT_NE(connection, nullptr);
    const int64_t start = clock.now();
    clock.set(start + 10000);
    deliver(2, 4, 4);
    clock.set(start + 25000);
    std::this_thread::sleep_for(kQuietWindow);
    EXPECT_EQ(heartbeats(), 0u);
    clock.set(start + 25001);
    EXPECT_TRUE(waitForHeartbeats(1));
}

TEST_F(Timers, DefaultReceiveTimeoutExpiresAfter90SecondsWithoutData) {
    ISocketServer* connection = connections.create(3);
    ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));  // default 90000 ms
    ASSERT_TRUE(recorder.waitForKind(3, MSG_KIND_CONNECTED));
    ASSERT_TRUE(settled(server, 3));
    const int64_t start = clock.now();

    clock.set(start + 50000);
    deliver(3, 1, 1);  // data resets the timeout
    clock.set(start + 60000);
    server.sendPacket(0, 0, 1);  // heartbeats do not
    clock.set(start + 139999);
    EXPECT_TRUE(stillNoError(3));
    clock.set(start + 140000);
    ASSERT_TRUE(recorder.waitForKind(3, MSG_KIND_ERROR));
    EXPECT_TRUE(isErrorEvent(recorder.messagesFor(3).back(), 6));
}

TEST_F(Timers, AServerThatOnlyAnswersHeartbeatsIsCutOff) {
    LoopbackServerOptions options;
    options.answerHeartbeats = true;
    LoopbackServer answering(options);
    ISocketServer* connection = connections.create(4);
    connection->SetDelayTime(40000);
    ASSERT_TRUE(connection->Connect("127.0.0.1", answering.port(), nullptr));
    ASSERT_TRUE(recorder.waitForKind(4, MSG_KIND_CONNECTED));
    ASSERT_TRUE(settled(answering, 4));
    const int64_t start = clock.now();
    for (int64_t at : {15001, 30002}) {  // heartbeats go out and come back
        clock.set(start + at);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (answering.packetCount(0) < static_cast<size_t>(at / 15000 + 1) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_TRUE(stillNoError(4));
    clock.set(start + 40000);
    ASSERT_TRUE(recorder.waitForKind(4, MSG_KIND_ERROR));
    EXPECT_TRUE(isErrorEvent(recorder.messagesFor(4).back(), 6));
    EXPECT_EQ(recorder.countKind(4, MSG_KIND_DATA), 1u)
        << "only the settling packet: server heartbeats are never delivered";
}

TEST_F(Timers, ZeroTurnsTheTimeoutOffAndANegativeValueExpiresAtOnce) {
    ISocketServer* patient = connected(5, 0);
    ASSERT_NE(patient, nullptr);
    clock.advance(10'000'000);
    EXPECT_TRUE(stillNoError(5));

    ISocketServer* hasty = connected(6, 0);
    ASSERT_NE(hasty, nullptr);
    hasty->SetDelayTime(-1);
    ASSERT_TRUE(recorder.waitForKind(6, MSG_KIND_ERROR));
    EXPECT_TRUE(isErrorEvent(recorder.messagesFor(6).back(), 6));
    EXPECT_EQ(recorder.countKind(5, MSG_KIND_ERROR), 0u);
}

TEST_F(Timers, PacketsArrivingWhileTheTimeoutIsOffDoNotRestartIt) {
    ISocketServer* connection = connected(8, 0);
    ASSERT_NE(connection, nullptr);
    const int64_t start = clock.now();
    clock.set(start + 50000);
    deliver(8, 1, 1);  // counted only while a timeout is set
    connection->SetDelayTime(60000);
    clock.set(start + 60000);  // 60000 ms since the connected event
    ASSERT_TRUE(recorder.waitForKind(8, MSG_KIND_ERROR));
    EXPECT_TRUE(isErrorEvent(recorder.messagesFor(8).back(), 6));
}

class RealClockTimeout : public ::testing::Test {
protected:
    void SetUp() override { Recorder::instance().clear(); }
    Recorder& recorder = Recorder::instance();
    LoopbackServer server;
    Connections connections;
};

TEST_F(RealClockTimeout, ShortDelayTimeCutsOffASilentServer) {
    ASSERT_TRUE(server.ok()) << server.error();
    ISocketServer* connection = connections.create(7);
    connection->SetDelayTime(300);
    ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));
    ASSERT_TRUE(recorder.waitForKind(7, MSG_KIND_CONNECTED));
    const auto connectedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder.waitForKind(7, MSG_KIND_ERROR, 1, 20s));
    EXPECT_GE(std::chrono::steady_clock::now() - connectedAt, 250ms);
    EXPECT_TRUE(isErrorEvent(recorder.messagesFor(7).back(), 6));
}

}  // namespace
