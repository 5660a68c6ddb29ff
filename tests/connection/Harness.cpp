/*
 * Supplies the machinery that the connection tests share. A single Recorder, built on first use
 * and never destroyed, starts sockets and installs itself as the service's log and console sink.
 * It keeps dispatched messages, plus log and console lines from any thread, under one mutex, and
 * it counts "delete cash" texts in an atomic that clear() leaves alone. Connections takes that
 * count when it is built and dispatches until each object it created has been deleted. FakeClock
 * points the service's time source at one shared atomic, while build() and isErrorEvent hold what
 * differs between the library and program builds.
 */
#include <gtest/gtest.h>

#include "Harness.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "Clock.h"
#include "Console.h"
#include "TestSockets.h"
#include "ThreadPriority.h"

namespace quorlink_test {
namespace {

// Dotted IPv4 hosts in the library build first resolve the NAT64 probe host; tests must never
// touch the network, so the probe is pointed at the IPv4 loopback before anything connects.
[[maybe_unused]] const bool g_probeOnLoopback = (quorlink::setNat64ProbeHost("127.0.0.1"), true);

// Read through readFakeClock by the service's threads and written by FakeClock on the test's
// thread, so it is atomic.
std::atomic<int64_t> g_fakeNow{0};
int64_t readFakeClock() {
    return g_fakeNow.load();
}

// A plain function, because the console hook takes a function pointer and cannot carry the
// recorder itself.
void consoleToRecorder(const char* text) {
    Recorder::instance().consoleText(text);
}

}  // namespace

// Chosen at compile time; in each build the refused payload is one more than the largest accepted
// one.
const BuildExpectations& build() {
#if defined(QUORLINK_PROGRAM_BUILD)
    static const BuildExpectations expectations{true, 16375, 16376, &quorlink::PROGRAM_VALIDATE_BLOCK};
#else
    static const BuildExpectations expectations{false, 16367, 16368, &quorlink::LIBRARY_VALIDATE_BLOCK};
#endif
    return expectations;
}

// A function-local static is initialised once, even if several threads call this first.
Recorder& Recorder::instance() {
    static Recorder* recorder = new Recorder();  // outlives every worker thread
    return *recorder;
}

Recorder::Recorder() {
    // The program's build never starts Windows Sockets itself: its host does, before the first
    // connection, and here the tests are the host.
    startTestSockets();
    // From here on, WriteLog may run on worker threads.
    GetQuorlink()->SetLog(this);
    quorlink::setConsoleSinkForTests(&consoleToRecorder);
}

void Recorder::ReceiveMessage(CMessage* message) {
    // hasData tells a null data pointer apart from an empty payload. The copy is built before the
    // lock, which guards only the append.
    RecordedMessage copy{
        message->serverId, message->kind, message->mainCmd, message->subCmd, message->data != nullptr, {}};
    if (message->data != nullptr) copy.payload.assign(message->data, message->data + message->dataSize);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(std::move(copy));
}

void Recorder::WriteLog(const char* text) {
    // The counter is atomic, so it is bumped outside the lock; Connections waits on it.
    if (std::strcmp(text, "delete cash") == 0) ++m_totalDeletes;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logs.emplace_back(text);
}

void Recorder::consoleText(const char* text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_console.emplace_back(text);
}

void Recorder::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
    m_logs.clear();
    m_console.clear();
}

void Recorder::pump(int32_t count) {
    GetQuorlink()->DispatchMessages(this, count);
}

// Dispatches before every check, so even a zero timeout gives one pump and one look at the
// condition.
bool Recorder::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
}

std::vector<RecordedMessage> Recorder::messages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::vector<RecordedMessage> Recorder::messagesFor(int32_t serverId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<RecordedMessage> found;
    for (const auto& message : m_messages) {
        if (message.serverId == serverId) found.push_back(message);
    }
    return found;
}

size_t Recorder::countKind(int32_t serverId, uint32_t kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const auto& message : m_messages) count += message.serverId == serverId && message.kind == kind;
    return count;
}

// Counts from the last clear(), so a count of 10 waits for the tenth such message overall, not for
// ten new ones.
bool Recorder::waitForKind(int32_t serverId, uint32_t kind, size_t count, std::chrono::milliseconds timeout) {
    return pumpUntil([&] { return countKind(serverId, kind) >= count; }, timeout);
}

size_t Recorder::logCount(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const auto& line : m_logs) count += line == text;
    return count;
}

std::vector<std::string> Recorder::logs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logs;
}

size_t Recorder::consoleCount(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    // A line shorter than the prefix compares unequal and is not counted.
    for (const auto& line : m_console) count += line.compare(0, prefix.size(), prefix) == 0;
    return count;
}

std::vector<std::string> Recorder::console() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_console;
}

FakeClock::FakeClock() {
    g_fakeNow = 1700000000000LL;
    quorlink::setTimeSourceForTests(&readFakeClock);
}

FakeClock::~FakeClock() {
    // Passing null ends the replacement.
    quorlink::setTimeSourceForTests(nullptr);
}

int64_t FakeClock::now() const {
    return g_fakeNow.load();
}
void FakeClock::set(int64_t value) {
    g_fakeNow = value;
}
void FakeClock::advance(int64_t milliseconds) {
    g_fakeNow += milliseconds;
}

Connections::~Connections() {
    EXPECT_TRUE(closeAllAndDrain()) << "connection objects were not all deleted";
}

// Only objects that were actually created are counted, so a null result is never waited for.
ISocketServer* Connections::create(int32_t serverId) {
    ISocketServer* connection = GetQuorlink()->CreateSocket(serverId);
    if (connection != nullptr) {
        m_open.push_back(connection);
        ++m_created;
    }
    return connection;
}

void Connections::close(ISocketServer* connection) {
    // Pointers that are unknown or already closed are ignored. The loop returns right after erase,
    // which invalidates the iterator.
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if (*it == connection) {
            connection->Close();
            m_open.erase(it);
            return;
        }
    }
}

bool Connections::closeAllAndDrain(std::chrono::milliseconds timeout) {
    for (ISocketServer* connection : m_open) connection->Close();
    m_open.clear();
    Recorder& recorder = Recorder::instance();
    // The target is the baseline plus everything created here, including objects closed earlier:
    // with 50 deletes before and 3 created, it waits for 53.
    return recorder.pumpUntil([&] { return recorder.totalDeletes() >= m_deletesBefore + m_created; },
                              timeout);
}

// The threads alive now form the set that lowerNewThreads leaves alone.
WorkerPriority::WorkerPriority() : m_own(threadIds()) {}

void WorkerPriority::lowerNewThreads() const {
    lowerPriorityOfNewThreads(m_own);
}

::testing::AssertionResult isErrorEvent(const RecordedMessage& message, int code) {
    // The library build puts the code in the main command with sub 0. The program build reports
    // main 0, sub 2 and carries the code in console text, which is checked below.
    if (message.kind != MSG_KIND_ERROR) return ::testing::AssertionFailure() << "kind " << message.kind;
    if (message.hasData) return ::testing::AssertionFailure() << "error event with a payload";
    if (!build().programBuild) {
        if (message.mainCmd != static_cast<uint32_t>(code) || message.subCmd != 0) {
            return ::testing::AssertionFailure() << "main " << message.mainCmd << " sub " << message.subCmd
                                                 << ", expected main " << code << " sub 0";
        }
        return ::testing::AssertionSuccess();
    }
    if (message.mainCmd != 0 || message.subCmd != 2) {
        return ::testing::AssertionFailure()
               << "main " << message.mainCmd << " sub " << message.subCmd << ", expected main 0 sub 2";
    }
    // The prefix stops at "0x", so any address that follows matches.
    const std::string prefix = "SocketService throw error " + std::to_string(code) + " this=0x";
    // The worker prints the text just after it posts the event: give it a moment.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (Recorder::instance().consoleCount(prefix) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    // Checked again because the loop also ends when the deadline passes.
    if (Recorder::instance().consoleCount(prefix) == 0) {
        return ::testing::AssertionFailure() << "no console text starting with \"" << prefix << "\"";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quorlink_test
