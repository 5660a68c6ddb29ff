// The shared library as a host process sees it: loaded at run time, reached through its one
// export GetQuorlink, and talking to the loopback server through it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LibraryImage.h"
#include "LoopbackAddresses.h"
#include "LoopbackServer.h"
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

}  // namespace
