// The service's log sink may be swapped and deleted by its owner while connection workers log
// from their threads (an application that shuts down while connections end). Once SetLog has
// given the service another sink, no call into the old one may still be under way or start later,
// so the owner can delete it at once. Run under the thread sanitizer, a call that outlived its
// sink shows as a race with the delete; in any build the sink itself notices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "Harness.h"
#include "LoopbackServer.h"
#include "quorlink/ILog.h"

namespace {

using namespace quorlink_test;

// A sink that knows whether a call into it is under way, and stays in each call a little so that
// a swap racing with a call is likely to overlap it. It passes every text on to the recorder, which
// keeps count of the deletions that the harness waits for.
class WatchedSink : public ILog {
public:
    void WriteLog(const char* text) override {
        ++inCall;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        for (int spin = 0; spin < 1000000 && std::chrono::steady_clock::now() < until; ++spin) {
        }
        Recorder::instance().WriteLog(text);
        --inCall;
    }

    std::atomic<int> inCall{0};
};

TEST(LogSink, ASinkSwappedOutWhileConnectionsEndIsNoLongerInUseAndCanBeDeleted) {
    constexpr int kRounds = 40;
    constexpr int kPerRound = 6;
    Recorder& recorder = Recorder::instance();
    recorder.clear();
    LoopbackServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    IQuorlink* service = GetQuorlink();
    Connections connections;
    size_t opened = 0;
    int busyAtSwap = 0;
    for (int round = 0; round < kRounds; ++round) {
        auto sink = std::make_unique<WatchedSink>();
        service->SetLog(sink.get());
        // A failed assertion below leaves the round early: the service must be off the sink before
        // the sink is deleted, or its workers go on writing into freed memory.
        struct SinkRelease {
            IQuorlink* service;
            Recorder* recorder;
            ~SinkRelease() { service->SetLog(recorder); }
        } release{service, &recorder};
        std::vector<ISocketServer*> batch;
        for (int i = 0; i < kPerRound; ++i) {
            ISocketServer* connection = connections.create(6000 + round * kPerRound + i);
            ASSERT_NE(connection, nullptr);
            ASSERT_TRUE(connection->Connect("127.0.0.1", server.port(), nullptr));
            batch.push_back(connection);
        }
        opened += kPerRound;
        ASSERT_TRUE(server.waitForConnections(opened, 10s));
        // The server drops them all: their workers fail, park themselves and log as they end, and
        // half of them are closed so that dispatch deletes and logs too.
        for (size_t index = opened - kPerRound; index < opened; ++index) server.closeConnection(index);
        for (int i = 0; i < kPerRound; i += 2) connections.close(batch[i]);
        recorder.pump(4);
        // Swap while the workers end, at a moment that moves from round to round.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50 * (round % 10));
        for (int spin = 0; spin < 1000000 && std::chrono::steady_clock::now() < until; ++spin) {
        }
        busyAtSwap += sink->inCall.load() > 0;
        service->SetLog(&recorder);
        EXPECT_EQ(sink->inCall.load(), 0) << "round " << round << ": a call into the old sink is under way";
        sink.reset();
    }
    service->SetLog(&recorder);
    EXPECT_TRUE(connections.closeAllAndDrain());
    RecordProperty("busyAtSwap", busyAtSwap);
}

}  // namespace
