// What the connection tests share: an owner of the connection service that records everything
// the service delivers (messages, log texts, console texts), a fake clock, and the expectations
// that differ between the library's and the program's build.
//
// The recorder is the service's IMessageRespon and ILog for the whole test process (worker threads
// may log at any time, so it is never destroyed). Messages are recorded on the dispatching thread
// (the test's own); log and console texts on any thread, under a lock.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "LoopbackAddresses.h"
#include "QuorlinkSettings.h"
#include "quorlink/CMessage.h"
#include "quorlink/ILog.h"
#include "quorlink/IMessageRespon.h"
#include "quorlink/IQuorlink.h"
#include "quorlink/ISocketServer.h"

namespace quorlink_test {

using namespace std::chrono_literals;

struct RecordedMessage {
    int32_t serverId;
    uint32_t kind;
    uint32_t mainCmd;
    uint32_t subCmd;
    bool hasData;                  // data pointer was non-null
    std::vector<uint8_t> payload;  // copy of data[0..dataSize)
};

// What one build of the service promises.
struct BuildExpectations {
    bool programBuild;
    uint16_t largestPayload;  // the largest payload SendData accepts
    uint16_t refusedPayload;  // the smallest it refuses
    const quorlink::ValidateBlock* defaultBlock;
};
const BuildExpectations& build();

class Recorder : public IMessageRespon, public ILog {
public:
    static Recorder& instance();

    void ReceiveMessage(CMessage* message) override;
    void WriteLog(const char* text) override;
    void consoleText(const char* text);

    // Forgets everything recorded so far.
    void clear();

    // One dispatch call with count passes.
    void pump(int32_t count = 100);
    // Dispatches until the condition holds or the timeout runs out; answers the condition.
    bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);

    std::vector<RecordedMessage> messages() const;
    std::vector<RecordedMessage> messagesFor(int32_t serverId) const;
    size_t countKind(int32_t serverId, uint32_t kind) const;
    // Waits for the next message of that kind for serverId (counting from the start of the test).
    bool waitForKind(int32_t serverId, uint32_t kind, size_t count = 1,
                     std::chrono::milliseconds timeout = 20s);

    size_t logCount(const std::string& text) const;
    // "delete cash" texts since the process started (clear() does not reset it).
    size_t totalDeletes() const { return m_totalDeletes.load(); }
    std::vector<std::string> logs() const;
    size_t consoleCount(const std::string& prefix) const;
    std::vector<std::string> console() const;

private:
    Recorder();

    mutable std::mutex m_mutex;
    std::vector<RecordedMessage> m_messages;
    std::vector<std::string> m_logs;
    std::vector<std::string> m_console;
    std::atomic<size_t> m_totalDeletes{0};
};

// Replaces the connection workers' clock while it exists. now() starts at a fixed value.
class FakeClock {
public:
    FakeClock();
    ~FakeClock();
    int64_t now() const;
    void set(int64_t value);
    void advance(int64_t milliseconds);
};

// Creates connection objects and makes sure every one of them is closed and deleted by dispatch
// before the test ends (the process-wide release list is shared by all tests).
class Connections {
public:
    ~Connections();  // closes what is still open and dispatches until everything is deleted
    ISocketServer* create(int32_t serverId);
    void close(ISocketServer* connection);
    // Closes all still open and dispatches until every object created here has been deleted.
    bool closeAllAndDrain(std::chrono::milliseconds timeout = 30s);

private:
    std::vector<ISocketServer*> m_open;
    size_t m_created = 0;
    size_t m_deletesBefore = Recorder::instance().totalDeletes();
};

// True in a thread-sanitizer build, where tests allow more time.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

// Idle connection workers poll without pause by design. So that a test's own threads (the owner
// sending and dispatching, the server) are not starved by hundreds of polling workers on a small
// machine, a test that starts many lowers the workers' scheduling priority as they start
// (ThreadPriority.h does it for each platform).
class WorkerPriority {
public:
    WorkerPriority();  // the threads that exist now are the test's own
    // Gives every thread that is not one of the test's own the lowest priority.
    void lowerNewThreads() const;

private:
    std::set<long> m_own;
};

// Checks the error event of one failure as the build reports it: kind 4 with the code in the main
// command (library) or main 0, sub 2 with the code in a console text (program).
::testing::AssertionResult isErrorEvent(const RecordedMessage& message, int code);

}  // namespace quorlink_test
