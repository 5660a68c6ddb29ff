// The shared library as a host process sees it: loaded at run time, reached through its one
// export GetQuorlink, and talking to the loopback server through it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HostileModes.h"
#include "LibraryImage.h"
#include "LoopbackAddresses.h"
#include "LoopbackServer.h"
#include "ServerFraming.h"
#include "quorlink/CMessage.h"
#include "quorlink/ILog.h"
#include "quorlink/IMessageRespon.h"
#include "quorlink/IQuorlink.h"
#include "quorlink/ISocketServer.h"

namespace {

using namespace std::chrono_literals;
using quorlink_test::LoopbackServer;
using quorlink_test::LoopbackServerOptions;

class Host : public IMessageRespon, public ILog {
public:
    void ReceiveMessage(CMessage* message) override {
        kinds.push_back(message->kind);
        mains.push_back(message->mainCmd);
        subs.push_back(message->subCmd);
        sizes.push_back(message->dataSize);
    }
    void clear() {
        kinds.clear();
        mains.clear();
        subs.clear();
        sizes.clear();
    }
    void WriteLog(const char* text) override {
        std::lock_guard<std::mutex> lock(mutex);
        logs.emplace_back(text);
    }
    size_t logCount(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        size_t count = 0;
        for (const auto& line : logs) count += line == text;
        return count;
    }
    size_t count(uint32_t kind) const {
        size_t n = 0;
        for (uint32_t k : kinds) n += k == kind;
        return n;
    }

    std::vector<uint32_t> kinds, mains, subs, sizes;
    std::mutex mutex;
    std::vector<std::string> logs;
};

class SharedLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Never closed: the service and its detached workers live until the process ends.
        std::string error;
        s_handle = quorlink_test::openLibrary(QUORLINK_LIBRARY_PATH, &error);
        ASSERT_NE(s_handle, nullptr) << error;
        auto get = reinterpret_cast<IQuorlink* (*)()>(quorlink_test::librarySymbol(s_handle, "GetQuorlink"));
        ASSERT_NE(get, nullptr);
        s_service = get();
        ASSERT_NE(s_service, nullptr);
        s_service->SetLog(&s_owner);
    }

    bool pumpUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            s_service->DispatchMessages(&s_owner, 100);
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
    }

    static void* s_handle;
    static IQuorlink* s_service;
    static Host s_owner;
};

void* SharedLibrary::s_handle = nullptr;
IQuorlink* SharedLibrary::s_service = nullptr;
Host SharedLibrary::s_owner;

TEST_F(SharedLibrary, ExportsOnlyGetQuorlink) {
    EXPECT_EQ(quorlink_test::exportedSymbols(s_handle, QUORLINK_LIBRARY_PATH),
              std::vector<std::string>{"GetQuorlink"});
    EXPECT_EQ(quorlink_test::librarySymbol(s_handle, "createGlobalQuorlink"), nullptr);
    EXPECT_EQ(quorlink_test::librarySymbol(s_handle, "_Z18getGlobalQuorlinkv"), nullptr);
    EXPECT_STREQ(s_service->GetVersion(), "beta 0.1");
    EXPECT_TRUE(s_service->NoOp(nullptr));
}

TEST_F(SharedLibrary, TalksToAServerWithTheLibrarysLimitsAndErrorCodes) {
    // Connected by name: the library resolves "localhost" itself, so the server listens on the
    // loopback address that name goes to.
    LoopbackServerOptions options;
    options.bindAddress = quorlink_test::localhostAddress();
    options.echo = true;
    LoopbackServer server(options);
    ASSERT_TRUE(server.ok()) << server.error();
    s_owner.kinds.clear();

    ISocketServer* connection = s_service->CreateSocket(77);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->Connect("localhost", server.port(), nullptr));
    ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_CONNECTED) == 1; }));

    std::vector<uint8_t> payload(16368, 0x6D);
    EXPECT_FALSE(connection->SendData(5, 5, payload.data(), 16368));
    EXPECT_TRUE(connection->SendData(5, 6, payload.data(), 16367));
    ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_DATA) == 1; }));
    EXPECT_EQ(s_owner.subs.back(), 6u);
    EXPECT_EQ(s_owner.sizes.back(), 16367u);
    ASSERT_TRUE(server.waitForPackets(0, 2, 10s));
    EXPECT_EQ(server.packets(0)[1].packetSize, 16375);

    // The server goes away: error 5 in the main command.
    server.closeConnection(0);
    ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_ERROR) == 1; }));
    EXPECT_EQ(s_owner.mains.back(), 5u);
    EXPECT_EQ(s_owner.subs.back(), 0u);
    EXPECT_TRUE(connection->IsValid());
    connection->Close();
    // The worker logs its parking after it lets go of the lock, so a dispatch may delete the object
    // before that text arrives: wait for both.
    ASSERT_TRUE(pumpUntil([] {
        return s_owner.logCount("delete cash") == 1 && s_owner.logCount("m_pCashList push_back") == 1;
    }));
    EXPECT_EQ(s_owner.logCount("~CSocketService"), 1u);
}

TEST_F(SharedLibrary, ARefusedConnectionReportsError3) {
    LoopbackServerOptions options;
    options.bindAddress = quorlink_test::localhostAddress();
    uint16_t port;
    {
        LoopbackServer gone(options);  // a port that was just free, now refusing
        ASSERT_TRUE(gone.ok());
        port = gone.port();
    }
    s_owner.kinds.clear();
    s_owner.mains.clear();
    ISocketServer* connection = s_service->CreateSocket(78);
    ASSERT_TRUE(connection->Connect("localhost", port, nullptr));
    ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_ERROR) == 1; }));
    EXPECT_EQ(s_owner.mains.back(), 3u);
    const size_t deletes = s_owner.logCount("delete cash");
    connection->Close();
    ASSERT_TRUE(pumpUntil([&] { return s_owner.logCount("delete cash") == deletes + 1; }));
}

// What a host relies on to leave no connection object behind: one closed without ever connecting
// is deleted by the next dispatch passes; one that failed stays parked until its owner closes it,
// without holding back the objects parked after it, and goes once it is closed after its error event.
TEST_F(SharedLibrary, EveryClosedConnectionObjectIsDeleted) {
    LoopbackServerOptions options;
    options.bindAddress = quorlink_test::localhostAddress();
    LoopbackServer server(options);
    ASSERT_TRUE(server.ok()) << server.error();
    const size_t deleted = s_owner.logCount("~CSocketService");
    for (int32_t id = 0; id < 3000; ++id) {
        ISocketServer* connection = s_service->CreateSocket(5000 + id);
        ASSERT_NE(connection, nullptr);
        if (id % 3 == 0) {
            EXPECT_FALSE(connection->Connect("", server.port(), nullptr));  // refused: no worker either
        }
        connection->Close();
    }
    ASSERT_TRUE(pumpUntil([&] { return s_owner.logCount("~CSocketService") == deleted + 3000; }));

    s_owner.clear();
    ISocketServer* failed = s_service->CreateSocket(9000);
    ASSERT_TRUE(failed->Connect("localhost", server.port(), nullptr));
    ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_CONNECTED) == 1; }));
    const size_t parked = s_owner.logCount("m_pCashList push_back");
    server.closeConnection(0);
    ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_ERROR) == 1; }));
    // The worker posts the error event before it parks its connection: wait for that too, so that
    // every connection below is parked after it.
    ASSERT_TRUE(pumpUntil([&] { return s_owner.logCount("m_pCashList push_back") == parked + 1; }));
    for (int32_t id = 0; id < 100; ++id) {
        ISocketServer* connection = s_service->CreateSocket(9001 + id);
        ASSERT_TRUE(connection->Connect("localhost", server.port(), nullptr));
        connection->Close();
    }
    ASSERT_TRUE(pumpUntil([&] {
        return s_owner.logCount("m_pCashList push_back") == parked + 101 &&
               s_owner.logCount("~CSocketService") == deleted + 3100;
    }));
    const size_t heldBack = s_owner.logCount("didnot delete cash");
    s_service->DispatchMessages(&s_owner, 10);
    EXPECT_EQ(s_owner.logCount("didnot delete cash"), heldBack + 10) << "the failed one stays";
    EXPECT_EQ(s_owner.logCount("~CSocketService"), deleted + 3100);

    failed->Close();
    ASSERT_TRUE(pumpUntil([&] { return s_owner.logCount("~CSocketService") == deleted + 3101; }));
}

#if !defined(_WIN32)
// The process's resident memory in bytes.
uint64_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

// A host that does not dispatch while a server floods it: the library stops reading at its queue
// bound (32 MB by default), so the process does not grow with the flood and the server is held
// back. Once the host dispatches, every packet arrives, in order, then the server's close.
TEST_F(SharedLibrary, AFloodIsHeldBackWhileTheHostDoesNotDispatch) {
    constexpr size_t kPackets = 20000;  // about 330 MB
    constexpr size_t kPayload = 16376;
    LoopbackServerOptions options;
    options.bindAddress = quorlink_test::localhostAddress();
    LoopbackServer server(options);
    ASSERT_TRUE(server.ok()) << server.error();
    s_owner.clear();
    ISocketServer* connection = s_service->CreateSocket(79);
    ASSERT_TRUE(connection->Connect("localhost", server.port(), nullptr));
    ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_CONNECTED) == 1; }));

    const uint64_t before = residentBytes();
    server.flood(0, kPackets, [](size_t seq) {
        return quorlink_test::framePacket(quorlink_test::kFloodMain, static_cast<uint16_t>(seq),
                                          quorlink_test::floodPayload(seq, kPayload));
    });
    server.closeConnection(0);
    // Held back: the flood stops moving for a good while, long before its end.
    size_t queued = 0;
    auto stalledSince = std::chrono::steady_clock::now();
    const auto deadline = stalledSince + 60s;
    while (std::chrono::steady_clock::now() - stalledSince < 500ms &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        const size_t now = server.floodQueued(0);
        if (now != queued) {
            queued = now;
            stalledSince = std::chrono::steady_clock::now();
        }
    }
    EXPECT_LT(server.floodQueued(0), kPackets / 2);
    const uint64_t grown = residentBytes() - before;
    EXPECT_LT(grown, 200ull << 20) << "the process grew by " << (grown >> 20) << " MB";

    ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_ERROR) == 1; }, 120s));
    ASSERT_EQ(s_owner.kinds.size(), kPackets + 2);
    for (size_t seq = 0; seq < kPackets; ++seq) {
        ASSERT_EQ(s_owner.subs[1 + seq], seq & 0xFFFF) << "packet " << seq;
        ASSERT_EQ(s_owner.sizes[1 + seq], kPayload);
    }
    EXPECT_EQ(s_owner.mains.back(), 5u);
    const size_t deletes = s_owner.logCount("delete cash");
    connection->Close();
    ASSERT_TRUE(pumpUntil([&] { return s_owner.logCount("delete cash") == deletes + 1; }));
}

#endif  // !_WIN32: the flood moves hundreds of megabytes, too slow through Wine

// Every hostile mode, served to the shared library: the whole packets, then the mode's error code.
TEST_F(SharedLibrary, EachHostileModeEndsWithItsErrorCode) {
    int32_t id = 80;
    for (const quorlink_test::HostileMode& mode : quorlink_test::hostileModes()) {
        SCOPED_TRACE(mode.name);
        LoopbackServerOptions options;
        options.bindAddress = quorlink_test::localhostAddress();
        options.maxWritePiece = mode.drip;
        LoopbackServer server(options);
        ASSERT_TRUE(server.ok()) << server.error();
        s_owner.clear();
        ISocketServer* connection = s_service->CreateSocket(++id);
        connection->SetDelayTime(mode.code == 6 ? 400 : 0);
        ASSERT_TRUE(connection->Connect("localhost", server.port(), nullptr));
        ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_CONNECTED) == 1; }));
        for (size_t seq = 0; seq < mode.payloads.size(); ++seq) {
            server.sendPacket(0, quorlink_test::kFloodMain, static_cast<uint16_t>(seq), mode.payloads[seq]);
        }
        ASSERT_TRUE(pumpUntil([&] { return s_owner.count(MSG_KIND_DATA) == mode.payloads.size(); }));
        if (!mode.tail.empty()) server.sendRaw(0, mode.tail);
        if (mode.ending == quorlink_test::Ending::Close) server.closeConnection(0);
        if (mode.ending == quorlink_test::Ending::Reset) server.resetConnection(0);
        ASSERT_TRUE(pumpUntil([] { return s_owner.count(MSG_KIND_ERROR) == 1; }));
        ASSERT_EQ(s_owner.kinds.size(), mode.payloads.size() + 2);
        for (size_t seq = 0; seq < mode.payloads.size(); ++seq) {
            EXPECT_EQ(s_owner.subs[1 + seq], seq);
            EXPECT_EQ(s_owner.sizes[1 + seq], mode.payloads[seq].size());
        }
        EXPECT_EQ(s_owner.mains.back(), static_cast<uint32_t>(mode.code));
        const size_t deletes = s_owner.logCount("delete cash");
        connection->Close();
        ASSERT_TRUE(pumpUntil([&] { return s_owner.logCount("delete cash") == deletes + 1; }));
    }
}

}  // namespace
