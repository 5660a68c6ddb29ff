// The worker's timers against a wall clock that steps while a connection runs: a real loopback
// connection from quorlink-mirror-client, whose wall clock libfaketime steps hours ahead and back
// (the monotonic clock stays real). A step ahead while the server talks must not end the
// connection through the receive timeout; a step back while the server is silent must not hold
// back the heartbeat that is due 15 seconds after the last packet received.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "LoopbackServer.h"
#include "RestrictedChild.h"
#include "TempFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quorlink_test::LoopbackServer;

constexpr long kClientSeconds = 60;   // the client gives up by itself after this
constexpr double kAwaitSeconds = 70;  // and is killed after this
constexpr uint16_t kTalkMainCmd = 2;
constexpr uint16_t kEndMainCmd = 3;
constexpr int kTalkPackets = 5;
constexpr long kStepSeconds = 3 * 3600;

class SteppedClock : public ::testing::Test {
protected:
    // What libfaketime adds to the real wall clock: "+10800", "-10800". Replaced in one rename, so
    // the client never reads a half-written file.
    void stepWallClock(long seconds) {
        const std::string text = (seconds >= 0 ? "+" : "") + std::to_string(seconds) + "\n";
        const std::string next = folder.write("offset.next", text);
        ASSERT_EQ(std::rename(next.c_str(), offsetFile.c_str()), 0);
    }

    size_t countOf(uint16_t mainCmd, uint16_t subCmd) const {
        size_t count = 0;
        for (const auto& packet : server.packets(0))
            count += packet.mainCmd == mainCmd && packet.subCmd == subCmd;
        return count;
    }
    // Waits until the server has received that packet, or the client's side has closed.
    bool waitFor(uint16_t mainCmd, uint16_t subCmd, Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (countOf(mainCmd, subCmd) == 0 && !server.peerClosed(0) && Clock::now() < deadline) {
            server.waitForPackets(0, server.packetCount(0) + 1, 20ms);
        }
        return countOf(mainCmd, subCmd) > 0;
    }

    test_support::TempFolder folder{"velmora-stepped-clock"};
    std::string offsetFile = folder / "offset";
    LoopbackServer server;
};

TEST_F(SteppedClock, StepsOfTheWallClockMoveNeitherTimer) {
    ASSERT_TRUE(server.ok()) << server.error();
    stepWallClock(0);
    test_support::SpawnedChild child;
    std::string output;
    ASSERT_TRUE(test_support::spawnChild(
        {QUORLINK_MIRROR_CLIENT, "127.0.0.1", std::to_string(server.port()), std::to_string(kClientSeconds)},
        test_support::environmentWith({"LD_PRELOAD=" VELMORA_FAKETIME_LIBRARY,
                                       "FAKETIME_TIMESTAMP_FILE=" + offsetFile, "FAKETIME_NO_CACHE=1",
                                       "FAKETIME_DONT_FAKE_MONOTONIC=1",
                                       // libfaketime comes before the sanitizer's run time in the list
                                       "ASAN_OPTIONS=verify_asan_link_order=0"}),
        &child, &output))
        << output;

    // An echo shows that the worker is in its loop and has taken its starting times.
    server.sendPacket(0, 1, 0);
    const bool started = waitFor(1, 0, 30s);

    // Hours ahead while the server talks: every packet comes back, no receive timeout.
    bool talked = started;
    auto lastTalk = Clock::now();
    if (started) {
        stepWallClock(kStepSeconds);
        for (uint16_t i = 0; talked && i < kTalkPackets; ++i) {
            server.sendPacket(0, kTalkMainCmd, i);
            lastTalk = Clock::now();
            talked = waitFor(kTalkMainCmd, i, 10s);
            if (talked) server.waitForPackets(0, server.packetCount(0) + 1, 100ms);  // a little pace
        }
    }

    // Hours back while the server is silent: the heartbeat still comes 15 s after the last packet.
    bool beat = false;
    Clock::duration beatAfter{};
    if (talked) {
        stepWallClock(-kStepSeconds);
        beat = waitFor(0, 1, 30s);
        beatAfter = Clock::now() - lastTalk;
    }
    server.sendPacket(0, kEndMainCmd, 0);

    int status = 0;
    const bool exited = test_support::awaitChild(child.pid, child.output, kAwaitSeconds, &output, &status);
    EXPECT_TRUE(started) << output;
    EXPECT_TRUE(talked) << "the connection ended after the step ahead:\n" << output;
    EXPECT_TRUE(beat) << "no heartbeat after the step back:\n" << output;
    if (beat) {
        EXPECT_GE(beatAfter, 14s);
        EXPECT_LE(beatAfter, 25s);
    }
    EXPECT_EQ(countOf(0, 1), beat ? 1u : 0u) << "a heartbeat went out before 15 s of quiet";
    EXPECT_TRUE(exited && WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

}  // namespace
