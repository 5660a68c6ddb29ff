// Sends to peers that never read, in the build this executable is linked with. One packet has 10 s
// in all to go out whole; when it does not, or when the connection ends for another reason while a
// send waits, the send answers false, the connection ends with its error event, and every later
// send answers false at once. No send holds its caller much past the 10 s, whatever the peer does:
// talk without reading (so the receive timeout never fires), stay silent with the timeout off, or
// half-close while the send waits; nor when another send held the line for its own 10 s before it
// (a heartbeat's case: the heartbeat takes the same locked path, which a second owner thread plays
// here, since heartbeats alone would take most of a minute to fill an auto-tuned socket buffer).
//
// The owners send on threads of their own, since their sends wait; the test's thread dispatches
// and plays the peers. A send that stays stuck (the fault these tests catch) is freed by closing the
// peer, so that a failure cannot hang the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CSocketService.h"
#include "CTCPSocket.h"
#include "Harness.h"
#include "ServerFraming.h"

namespace {

using namespace quorlink_test;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::milliseconds(CTCPSocket::SEND_WAIT_MILLISECONDS);
// How long any send may hold its caller in these tests: the deadline, with room for two busy cores
// under a sanitizer.
constexpr auto kBound = 25s;
// What counts as "at once" for a send on a connection that is over.
constexpr auto kAtOnce = 2s;
// The payload of the sends that fill the socket to hold the line: empty, so that none of the send
// that meets the full socket goes out. Under Wine every send passes through its server, and
// millions of 8-byte packets would take minutes: there, larger ones fill the socket.
#if defined(_WIN32)
constexpr uint16_t kLineHolderPayload = 4000;
#else
constexpr uint16_t kLineHolderPayload = 0;
#endif

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The owner's side of one connection on a thread of its own: sends packets of payloadSize bytes,
// pausing `pause` after each, until one answers false; then sends once more. Every call is timed.
class Owner {
public:
    Owner(ISocketServer* connection, uint16_t payloadSize, Clock::duration pause)
        : m_thread([this, connection, payloadSize, pause] {
              const std::vector<uint8_t> payload(payloadSize, 0x5A);
              for (int i = 0; i < 1000000; ++i) {
                  const Clock::time_point start = Clock::now();
                  m_callStart = start.time_since_epoch().count();
                  const bool sent = connection->SendData(1, 1, payload.data(), payloadSize);
                  m_failedAt = Clock::now();
                  m_failedCall = m_failedAt - start;
                  if (!sent) break;
                  std::this_thread::sleep_for(pause);
              }
              const Clock::time_point start = Clock::now();
              m_laterAnswer = connection->SendData(1, 2, payload.data(), payloadSize);
              m_laterCall = Clock::now() - start;
              m_done = true;
          }) {}
    ~Owner() { join(); }
    void join() {
        if (m_thread.joinable()) m_thread.join();
    }

    bool done() const { return m_done; }
    // The send under way has waited at least `wait` (a full socket holds it).
    bool waitingFor(Clock::duration wait) const {
        return !m_done && Clock::now().time_since_epoch().count() - m_callStart >= wait.count();
    }
    // Read only after join().
    Clock::duration failedCall() const { return m_failedCall; }
    Clock::time_point failedAt() const { return m_failedAt; }
    Clock::duration laterCall() const { return m_laterCall; }
    bool laterAnswer() const { return m_laterAnswer; }

private:
    std::atomic<Clock::rep> m_callStart{Clock::now().time_since_epoch().count()};
    std::atomic<bool> m_done{false};
    Clock::duration m_failedCall{};
    Clock::time_point m_failedAt;
    Clock::duration m_laterCall{};
    bool m_laterAnswer = true;
    std::thread m_thread;  // last: starts once everything above exists
};

// A connection to a fresh peer that has accepted it; null on failure. The receive timeout is off:
// only the send deadline may end the connection.
ISocketServer* connectTo(Connections& connections, DeafListener& peer, int32_t id) {
    ISocketServer* connection = connections.create(id);
    if (connection == nullptr) return nullptr;
    connection->SetDelayTime(0);
    if (!connection->Connect("127.0.0.1", peer.port(), nullptr)) return nullptr;
    if (!Recorder::instance().waitForKind(id, MSG_KIND_CONNECTED)) return nullptr;
    return peer.accept(10000) ? connection : nullptr;
}

// The connection's messages end in one error event with this code, and a send now answers false
// at once.
void expectEnded(ISocketServer* connection, int32_t id, int code) {
    ASSERT_TRUE(Recorder::instance().waitForKind(id, MSG_KIND_ERROR)) << "no error event";
    const std::vector<RecordedMessage> seen = Recorder::instance().messagesFor(id);
    EXPECT_EQ(Recorder::instance().countKind(id, MSG_KIND_ERROR), 1u);
    EXPECT_TRUE(isErrorEvent(seen.back(), code));
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(connection->SendData(1, 3, nullptr, 0));
    EXPECT_LT(Clock::now() - start, kAtOnce);
}

enum class PeerKind { Talks, Silent, HalfCloses, SilentWhileAnotherSendHoldsTheLine };

struct StuckCase {
    const char* name;
    PeerKind kind;
};

// The peers at once, each against its own owner: their 10 s run in parallel. The clock of the
// connections' timers stands still, so no heartbeat or receive timeout plays a part: what ends each
// connection is the send deadline, or the peer's half-close.
TEST(SendDeadline, APeerThatNeverReadsCannotHoldASendPastTheDeadline) {
    const StuckCase cases[] = {
        {"talks every half second but never reads", PeerKind::Talks},
        {"silent, never reads", PeerKind::Silent},
        {"half-closes while the send waits", PeerKind::HalfCloses},
        // The heartbeat's case: a send (here a second thread's, of 8 bytes) holds the line for its
        // 10 s and fails; the send that waited for the line then answers
        // false at once instead of waiting its own 10 s on the same full socket.
        {"silent, while another send holds the line", PeerKind::SilentWhileAnotherSendHoldsTheLine},
    };
    constexpr size_t kCases = std::size(cases);
    constexpr int32_t kFirstId = 7000;
    FakeClock clock;  // first: restored only after every connection is gone
    Recorder& recorder = Recorder::instance();
    recorder.clear();
    DeafListener peers[kCases];
    Connections connections;
    ISocketServer* sockets[kCases] = {};
    for (size_t i = 0; i < kCases; ++i) {
        ASSERT_TRUE(peers[i].ok());
        sockets[i] = connectTo(connections, peers[i], kFirstId + static_cast<int32_t>(i));
        ASSERT_NE(sockets[i], nullptr) << cases[i].name;
    }

    std::unique_ptr<Owner> owners[kCases];
    std::unique_ptr<Owner> waiter;  // the send that waits for the line in the last case
    for (size_t i = 0; i < kCases; ++i) {
        const bool holdsTheLine = cases[i].kind == PeerKind::SilentWhileAnotherSendHoldsTheLine;
        owners[i] = std::make_unique<Owner>(sockets[i], holdsTheLine ? kLineHolderPayload : 8000, 0ms);
    }
    const std::vector<uint8_t> chatter = framePacket(2, 2, std::vector<uint8_t>{1, 2, 3});
    const Clock::time_point start = Clock::now();
    Clock::time_point nextTalk = start;
    Clock::time_point halfClosedAt{};
    auto allDone = [&] {
        for (const auto& owner : owners)
            if (!owner->done()) return false;
        return !waiter || waiter->done();
    };
    while (!allDone() && Clock::now() - start < kBound + 5s) {
        recorder.pump();
        const bool talk = Clock::now() >= nextTalk;
        for (size_t i = 0; i < kCases; ++i) {
            const bool waiting = owners[i]->waitingFor(500ms);
            switch (cases[i].kind) {
                case PeerKind::Talks:
                    if (talk) peers[i].sendToAccepted(chatter);
                    break;
                case PeerKind::Silent:
                    break;
                case PeerKind::HalfCloses:
                    if (halfClosedAt == Clock::time_point{} && waiting) {
                        peers[i].shutdownAcceptedWrites();
                        halfClosedAt = Clock::now();
                    }
                    break;
                case PeerKind::SilentWhileAnotherSendHoldsTheLine:
                    if (!waiter && waiting) waiter = std::make_unique<Owner>(sockets[i], 100, 0ms);
                    break;
            }
        }
        if (talk) nextTalk += 500ms;
        std::this_thread::sleep_for(1ms);
    }
    bool stuck[kCases] = {};
    for (size_t i = 0; i < kCases; ++i) {
        const bool lineCase = cases[i].kind == PeerKind::SilentWhileAnotherSendHoldsTheLine;
        stuck[i] = !owners[i]->done() || (lineCase && waiter && !waiter->done());
        if (stuck[i]) peers[i].closeAccepted();  // a reset frees the send, so the threads can end
        owners[i]->join();
        if (lineCase && waiter) waiter->join();
    }

    for (size_t i = 0; i < kCases; ++i) {
        SCOPED_TRACE(cases[i].name);
        const Owner& owner = *owners[i];
        EXPECT_FALSE(stuck[i]) << "a send still waited after " << seconds(kBound + 5s) << " s";
        EXPECT_LT(owner.failedCall(), kBound) << seconds(owner.failedCall()) << " s";
        if (cases[i].kind == PeerKind::HalfCloses) {
            ASSERT_NE(halfClosedAt, Clock::time_point{}) << "the send never waited";
            // The connection ended at the half-close: the waiting send ends with it, not at its deadline.
            EXPECT_LT(owner.failedAt() - halfClosedAt, kDeadline / 2)
                << seconds(owner.failedAt() - halfClosedAt) << " s after the half-close";
        } else {
            // Ended by the deadline, not by anything sooner.
            EXPECT_GT(owner.failedCall(), kDeadline / 2) << seconds(owner.failedCall()) << " s";
        }
        if (cases[i].kind == PeerKind::SilentWhileAnotherSendHoldsTheLine) {
            ASSERT_TRUE(waiter) << "the line was never held";
            EXPECT_FALSE(waiter->laterAnswer());
            EXPECT_LT(waiter->failedAt() - owner.failedAt(), kAtOnce)
                << "the waiting send ended " << seconds(waiter->failedAt() - owner.failedAt())
                << " s after the one that held the line";
        }
        EXPECT_FALSE(owner.laterAnswer());
        EXPECT_LT(owner.laterCall(), kAtOnce) << "a later send waited " << seconds(owner.laterCall()) << " s";
        // The worker sees the end of the socket (its own shutdown, or the peer's) as a receive failure.
        expectEnded(sockets[i], kFirstId + static_cast<int32_t>(i), 5);
    }
}

}  // namespace
