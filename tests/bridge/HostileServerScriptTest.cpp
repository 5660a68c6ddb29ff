// The program's script sockets against a hostile loopback server: Lua scripts drive CClientSocket
// through the program's Lua state and its build of the connection service, and the server floods
// them, drips bytes, lies about packet sizes, cuts packets off with a close or a reset, or falls
// silent. Nothing may crash; while the script handles 100 messages a frame the service's queue
// stays within its bound; every whole packet reaches the handler once and in order; and each
// connection ends with one error event, (0, 2) with code 0 as the program's build reports every
// failure, the real code in the console text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CQuorlink.h"
#include "Console.h"
#include "GlobalQuorlink.h"
#include "HostileModes.h"
#include "LoopbackAddresses.h"
#include "LoopbackServer.h"
#include "QuorlinkSettings.h"
#include "BridgeScripts.h"
#include "ServerFraming.h"
#include "TempFolder.h"

namespace {

using bridge_test::hex;
using namespace quorlink_test;
using namespace std::chrono_literals;

// The connection service's console texts, kept for the checks of the error codes.
std::mutex g_consoleMutex;
std::vector<std::string> g_console;

void keepConsoleText(const char* text) {
    std::lock_guard<std::mutex> lock(g_consoleMutex);
    g_console.emplace_back(text);
}

size_t consoleCount(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(g_consoleMutex);
    return static_cast<size_t>(
        std::count_if(g_console.begin(), g_console.end(),
                      [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; }));
}

class HostileServerScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        quorlink::setConsoleSinkForTests(&keepConsoleText);
        const std::string error = bridge_test::bridgeHost().run(
            test_support::readFile(std::string(BRIDGE_TEST_SCRIPTS) + "/hostile.lua"));
        if (!error.empty()) ADD_FAILURE() << "hostile.lua: " << error;
    }
    static void TearDownTestSuite() { quorlink::setConsoleSinkForTests(nullptr); }

    test_support::TestScriptHost& host = bridge_test::bridgeHost();
};

TEST_F(HostileServerScript, EachModeReachesTheHandlerAsWholePacketsThenOneErrorEvent) {
    const std::vector<HostileMode> modes = hostileModes();
    for (size_t i = 0; i < modes.size(); ++i) {
        const HostileMode& mode = modes[i];
        SCOPED_TRACE(mode.name);
        LoopbackServerOptions options;
        options.maxWritePiece = mode.drip;
        LoopbackServer server(options);
        ASSERT_TRUE(server.ok()) << server.error();
        const std::string name = "h" + std::to_string(i);
        const std::string socket = "sockets_" + name;
        ASSERT_EQ(host.run(socket + " = CClientSocket:createSocket(recorder('" + name + "'))"), "");
        // Only a silence may end in a timeout; a short one keeps the test quick.
        ASSERT_EQ(host.run(socket + ":setdelaytime(" + (mode.code == 6 ? "400" : "0") + ")"), "");
        ASSERT_EQ(host.eval(socket + ":connectSocket('127.0.0.1', " + std::to_string(server.port()) + ")"),
                  "true");
        ASSERT_TRUE(host.pumpUntil("count('" + name + "') >= 1"));

        for (size_t seq = 0; seq < mode.payloads.size(); ++seq) {
            server.sendPacket(0, kFloodMain, static_cast<uint16_t>(seq), mode.payloads[seq]);
        }
        const std::string dataIn = "count('" + name + "') >= " + std::to_string(1 + mode.payloads.size());
        ASSERT_TRUE(host.pumpUntil(dataIn));  // before the tail, so that a reset cannot take them away
        const std::string prefix = "SocketService throw error " + std::to_string(mode.code) + " ";
        const size_t textsBefore = consoleCount(prefix);
        if (!mode.tail.empty()) server.sendRaw(0, mode.tail);
        if (mode.ending == Ending::Close) server.closeConnection(0);
        if (mode.ending == Ending::Reset) server.resetConnection(0);

        const size_t expected = 2 + mode.payloads.size();
        ASSERT_TRUE(host.pumpUntil("count('" + name + "') >= " + std::to_string(expected)));
        for (int frame = 0; frame < 5; ++frame) host.frame();  // nothing follows the error
        ASSERT_EQ(host.number("count('" + name + "')"), expected);
        EXPECT_EQ(host.eval("describe('" + name + "', 1)"), "0,1,0,0,");
        for (size_t seq = 0; seq < mode.payloads.size(); ++seq) {
            const std::vector<uint8_t>& payload = mode.payloads[seq];
            // An empty packet arrives as a growable buffer; anything else as a fixed one of its size.
            const std::string description =
                "7," + std::to_string(seq) + "," + std::to_string(payload.size()) + ",0," + hex(payload);
            EXPECT_EQ(host.eval("describe('" + name + "', " + std::to_string(2 + seq) + ")"), description);
        }
        EXPECT_EQ(host.eval("describe('" + name + "', " + std::to_string(expected) + ")"),
                  "0,2,2,0,0000,code=0");
        // The text is printed just after the event is posted.
        EXPECT_TRUE(host.framesUntil([&] { return consoleCount(prefix) == textsBefore + 1; }));
        ASSERT_EQ(host.run(socket + ":relaseSocket(); " + socket + " = nil"), "");
    }
}

TEST_F(HostileServerScript, AFloodIsHeldBackAtTheQueueBoundWhileTheScriptHandlesIt) {
    constexpr size_t kPackets = 3000;   // about 49 MB, half again the default bound of 32 MB
    constexpr size_t kPayload = 16376;  // the largest a server can send
    const quorlink::QueueLimit limit = quorlink::queueLimit();
    CQuorlink& service = *getGlobalQuorlink();
    quorlink::QueueCounts peak;
    auto sample = [&] {
        const quorlink::QueueCounts now = service.takeQueuePeak();
        peak.messages = std::max(peak.messages, now.messages);
        peak.bytes = std::max(peak.bytes, now.bytes);
    };
    const uint64_t largestMessage = kPayload + sizeof(CMessage);

    LoopbackServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_EQ(host.run("sockets_flood = CClientSocket:createSocket(floodHandler(" + std::to_string(kPayload) +
                       "))"),
              "");
    ASSERT_EQ(host.run("sockets_flood:setdelaytime(0)"), "");
    ASSERT_EQ(host.eval("sockets_flood:connectSocket('127.0.0.1', " + std::to_string(server.port()) + ")"),
              "true");
    ASSERT_TRUE(host.pumpUntil("flood.connected"));
    sample();
    peak = {};
    server.flood(0, kPackets, [](size_t seq) {
        return framePacket(kFloodMain, static_cast<uint16_t>(seq), floodPayload(seq, kPayload));
    });
    server.closeConnection(0);  // once the whole flood is out

    // No frames for a while, as when the program is busy: the queue fills to the bound and stops.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (peak.bytes < limit.bytes && peak.messages < limit.messages &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        sample();
    }
    ASSERT_TRUE(peak.bytes >= limit.bytes || peak.messages >= limit.messages);
    for (const auto until = std::chrono::steady_clock::now() + 300ms;
         std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(1ms);
        sample();
    }
    EXPECT_LT(server.floodQueued(0), kPackets) << "the server was not held back";

    // Frames again, 100 messages each: everything arrives, checked by the handler, then the close.
    ASSERT_TRUE(host.framesUntil(
        [&] {
            sample();
            return host.truth("flood.errors > 0 or flood.bad > 0");
        },
        test_support::Seconds(120)));
    EXPECT_EQ(host.eval("flood.first"), "");
    EXPECT_EQ(host.number("flood.received"), kPackets);
    EXPECT_EQ(host.number("flood.dataBeforeError"), kPackets);
    EXPECT_LE(peak.messages, limit.messages);
    EXPECT_LT(peak.bytes, limit.bytes + largestMessage);
    ASSERT_EQ(host.run("sockets_flood:relaseSocket(); sockets_flood = nil"), "");
}

// A server that never reads cannot hold the window: the script's sendData of a packet that the
// server has not taken whole within 10 s answers nothing (the false of a script call), the handler
// hears (0, 2), later sends answer at once, and the frames go on. The server talks every half second
// (so the receive timeout never fires), stays silent with the receive timeout off, or half-closes
// while the send waits; a thread of the test plays it while the main thread waits in sendData.
TEST_F(HostileServerScript, AServerThatNeverReadsCannotHoldTheFrames) {
    enum class Peer { Talks, SilentWithTimeoutOff, HalfCloses };
    struct Case {
        const char* name;
        Peer peer;
    };
    const Case cases[] = {
        {"talks every half second, never reads", Peer::Talks},
        {"silent, never reads, receive timeout off", Peer::SilentWithTimeoutOff},
        {"half-closes while the send waits", Peer::HalfCloses},
    };
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration duration) { return std::chrono::duration<double>(duration).count(); };
    ASSERT_EQ(host.run(R"(
        ticks = 0
        tickEntry = cc.Director:getInstance():getScheduler():scheduleScriptFunc(
            function() ticks = ticks + 1 end, 0, false)
        -- Sends 8000-byte packets until sendData answers nothing; sendsAnswered counts those that went.
        function sendUntilRefused(socket)
            local cmd = CCmd_Data:create(8000)
            cmd:setcmdinfo(1, 1)
            sendsAnswered = 0
            for _ = 1, 100000 do
                if nvals(socket:sendData(cmd)) == 0 then return end
                sendsAnswered = sendsAnswered + 1
            end
        end
    )"),
              "");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        DeafListener peer;
        ASSERT_TRUE(peer.ok());
        const std::string name = "deaf" + std::to_string(i);
        const std::string socket = "sockets_" + name;
        ASSERT_EQ(host.run(socket + " = CClientSocket:createSocket(recorder('" + name + "'))"), "");
        if (c.peer == Peer::SilentWithTimeoutOff) {
            ASSERT_EQ(host.run(socket + ":setdelaytime(0)"), "");
        }
        ASSERT_EQ(host.eval(socket + ":connectSocket('127.0.0.1', " + std::to_string(peer.port()) + ")"),
                  "true");
        ASSERT_TRUE(host.pumpUntil("count('" + name + "') >= 1"));
        ASSERT_TRUE(peer.accept(10000));
        const size_t textsBefore = consoleCount("SocketService throw error 5 ");

        // The peer's part, on a thread of its own: the main thread waits in sendData meanwhile.
        std::atomic<bool> sending{true};
        Clock::time_point halfClosedAt{};
        std::thread peerThread([&] {
            const std::vector<uint8_t> chatter = framePacket(2, 2, std::vector<uint8_t>{1, 2, 3});
            const Clock::time_point start = Clock::now();
            for (int round = 0; round < 60 && sending; ++round) {
                if (c.peer == Peer::Talks) peer.sendToAccepted(chatter);
                // By then the script's send waits on the full socket (or, on a starved machine, it is
                // about to: the half-close ends the connection all the same).
                if (c.peer == Peer::HalfCloses && round == 3) {
                    peer.shutdownAcceptedWrites();
                    halfClosedAt = Clock::now();
                }
                std::this_thread::sleep_until(start + (round + 1) * 500ms);
            }
            // Still waiting after 30 s: a reset frees the send, so that the test ends (and fails).
            if (sending) peer.closeAccepted();
        });
        const Clock::time_point start = Clock::now();
        const std::string sendError = host.run("sendUntilRefused(" + socket + ")");
        const Clock::time_point failedAt = Clock::now();
        sending = false;
        peerThread.join();
        ASSERT_EQ(sendError, "");
        EXPECT_GT(host.number("sendsAnswered"), 0) << "no packet went out before the socket filled";
        EXPECT_LT(failedAt - start, 25s) << seconds(failedAt - start) << " s in sendData";
        if (c.peer == Peer::HalfCloses) {
            ASSERT_NE(halfClosedAt, Clock::time_point{});
            EXPECT_LT(failedAt - halfClosedAt, 5s)
                << seconds(failedAt - halfClosedAt) << " s after the half-close";
        } else {
            EXPECT_GT(failedAt - start, 5s)
                << "ended before the deadline: " << seconds(failedAt - start) << " s";
        }
        const Clock::time_point laterStart = Clock::now();
        EXPECT_EQ(host.eval("nvals(" + socket + ":sendData(CCmd_Data:create(10)))"), "0");
        EXPECT_LT(Clock::now() - laterStart, 2s) << "a later send waited";

        // The frames go on: the handler hears the end, and the scheduler ticks.
        const std::string ended = "events." + name + "[count('" + name + "')].main == 0 and events." + name +
                                  "[count('" + name + "')].sub == 2";
        ASSERT_TRUE(host.pumpUntil(ended));
        EXPECT_EQ(host.eval("describe('" + name + "', count('" + name + "'))"), "0,2,2,0,0000,code=0");
        const double ticks = host.number("ticks");
        for (int frame = 0; frame < 5; ++frame) host.frame();
        EXPECT_GE(host.number("ticks"), ticks + 5);
        EXPECT_TRUE(host.framesUntil(
            [&] { return consoleCount("SocketService throw error 5 ") == textsBefore + 1; }));
        ASSERT_EQ(host.run(socket + ":relaseSocket(); " + socket + " = nil"), "");
    }
    ASSERT_EQ(host.run("cc.Director:getInstance():getScheduler():unscheduleScriptEntry(tickEntry)"), "");
}

}  // namespace
