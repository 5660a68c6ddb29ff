// The service object: its message queue, dispatch passes and release list. Each test works on a
// service object of its own, apart from the process-wide one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CQuorlink.h"
#include "GlobalQuorlink.h"

namespace {

struct Delivery {
    int32_t serverId;
    uint32_t kind, mainCmd, subCmd;
    bool hasData;
    std::vector<uint8_t> payload;
};

class Owner : public IMessageRespon, public ILog {
public:
    void ReceiveMessage(CMessage* message) override {
        deliveries.push_back(
            {message->serverId, message->kind, message->mainCmd, message->subCmd, message->data != nullptr,
             message->data != nullptr ? std::vector<uint8_t>(message->data, message->data + message->dataSize)
                                      : std::vector<uint8_t>{}});
        EXPECT_EQ(message->data == nullptr, message->dataSize == 0u);
        if (onReceive) onReceive(message);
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

    std::vector<Delivery> deliveries;
    std::function<void(CMessage*)> onReceive;
    std::mutex mutex;
    std::vector<std::string> logs;
};

// A parked object that answers what the test tells it and reports its destruction.
class Parked : public IObj {
public:
    Parked(bool mayGo, int* destroyed) : mayGo(mayGo), destroyed(destroyed) {}
    bool Release() override {
        ++releaseCalls;
        return mayGo;
    }
    ~Parked() override { ++*destroyed; }

    bool mayGo;
    int* destroyed;
    int releaseCalls = 0;
};

class ServiceQueue : public ::testing::Test {
protected:
    void SetUp() override { service.SetLog(&owner); }
    void post(int n) {
        for (int i = 0; i < n; ++i)
            service.HandleMessage(MSG_KIND_DATA, 1, static_cast<uint16_t>(i), 0, nullptr, 0);
    }

    CQuorlink service;
    Owner owner;
};

TEST_F(ServiceQueue, CountsBelowOneRunOnePassAndNRunN) {
    struct Case {
        int32_t count;
        size_t delivered;
    };
    const Case cases[] = {{INT32_MIN, 1}, {-5, 1}, {-1, 1}, {0, 1}, {1, 1}, {3, 3}, {7, 5}};
    // A dispatch that hands out more than it should is stopped at the first extra message, so a
    // count that runs away cannot hold the test for billions of passes.
    struct TooMany {};
    for (const Case& c : cases) {
        owner.deliveries.clear();
        owner.onReceive = [&](CMessage*) {
            if (owner.deliveries.size() > c.delivered) throw TooMany{};
        };
        post(5);
        const auto start = std::chrono::steady_clock::now();
        bool stopped = false;
        try {
            service.DispatchMessages(&owner, c.count);
        } catch (const TooMany&) {
            stopped = true;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(stopped) << "count " << c.count << " handed out more than " << c.delivered;
        ASSERT_EQ(owner.deliveries.size(), c.delivered) << "count " << c.count;
        for (size_t i = 0; i < c.delivered; ++i) EXPECT_EQ(owner.deliveries[i].mainCmd, i) << "oldest first";
        EXPECT_LT(took, std::chrono::seconds(1)) << "count " << c.count << " did not return at once";
        owner.onReceive = nullptr;
        service.DispatchMessages(nullptr, 10);  // drop the rest
    }
}

TEST_F(ServiceQueue, NullReceiverDropsUpToCountMessages) {
    post(5);
    service.DispatchMessages(nullptr, 3);
    service.DispatchMessages(&owner, 10);
    ASSERT_EQ(owner.deliveries.size(), 2u);
    EXPECT_EQ(owner.deliveries[0].mainCmd, 3u);
    EXPECT_EQ(owner.deliveries[1].mainCmd, 4u);
}

TEST_F(ServiceQueue, EmptyDispatchLogsNothing) {
    service.DispatchMessages(&owner, 100);
    EXPECT_TRUE(owner.deliveries.empty());
    EXPECT_TRUE(owner.logs.empty());
}

TEST_F(ServiceQueue, PayloadIsCopiedOnlyWhenPointerAndSizeAreGiven) {
    uint8_t bytes[5] = {1, 2, 3, 4, 5};
    service.HandleMessage(MSG_KIND_DATA, 7, 8, 9, bytes, 0);
    service.HandleMessage(MSG_KIND_DATA, 7, 8, 9, nullptr, 5);
    EXPECT_TRUE(service.HandleMessage(MSG_KIND_DOWNLOAD, -3, 65535, 65535, bytes, 5));
    bytes[0] = 99;  // the poster may reuse its buffer at once
    service.DispatchMessages(&owner, 3);
    ASSERT_EQ(owner.deliveries.size(), 3u);
    EXPECT_FALSE(owner.deliveries[0].hasData);
    EXPECT_FALSE(owner.deliveries[1].hasData);
    const Delivery& last = owner.deliveries[2];
    EXPECT_EQ(last.serverId, -3);
    EXPECT_EQ(last.kind, static_cast<uint32_t>(MSG_KIND_DOWNLOAD));
    EXPECT_EQ(last.mainCmd, 65535u);
    EXPECT_EQ(last.subCmd, 65535u);
    EXPECT_EQ(last.payload, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(ServiceQueue, ReceiverMayPostAndDispatchFromInsideItsCall) {
    owner.onReceive = [&](CMessage* message) {
        if (message->mainCmd == 0) service.HandleMessage(MSG_KIND_DATA, 1, 100, 0, nullptr, 0);
    };
    post(1);
    service.DispatchMessages(&owner, 2);  // the lock is not held during ReceiveMessage
    ASSERT_EQ(owner.deliveries.size(), 2u);
    EXPECT_EQ(owner.deliveries[1].mainCmd, 100u);
}

TEST_F(ServiceQueue, EachPostersMessagesArriveInTheirOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const uint8_t byte = static_cast<uint8_t>(i);
                service.HandleMessage(MSG_KIND_DATA, t, static_cast<uint16_t>(i), 0, &byte, 1);
            }
        });
    }
    std::vector<int> next(kThreads, 0);
    size_t received = 0;
    // Dispatch while the posters run; bounded by count and by time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (received < kThreads * kPerThread && std::chrono::steady_clock::now() < deadline) {
        owner.deliveries.clear();
        service.DispatchMessages(&owner, 100);
        for (const Delivery& d : owner.deliveries) {
            ASSERT_EQ(d.mainCmd, static_cast<uint32_t>(next[d.serverId])) << "poster " << d.serverId;
            ASSERT_EQ(d.payload, std::vector<uint8_t>{static_cast<uint8_t>(d.mainCmd)});
            ++next[d.serverId];
            ++received;
        }
    }
    for (auto& poster : posters) poster.join();
    EXPECT_EQ(received, static_cast<size_t>(kThreads * kPerThread));
}

// Objects parked in the order A, B, C, D, E where A and C are never closed: each pass deletes every
// object that may go, wherever it stands, and logs "delete cash" for each, then "didnot delete cash"
// once while anything stays. The list is walked again only when something may have changed: an
// object parked, a new dispatch call, or a pass that handed a message out (its receiver may close).
TEST_F(ServiceQueue, EveryObjectThatMayGoIsDeletedWhereverItStands) {
    int destroyed[5] = {};
    std::vector<Parked*> parked;
    for (int i = 0; i < 5; ++i) parked.push_back(new Parked(i != 0 && i != 2, &destroyed[i]));
    service.AddCash(nullptr);                               // ignored
    for (Parked* object : parked) service.AddCash(object);  // owned by the release list from here on
    Parked& a = *parked[0];
    Parked& c = *parked[2];

    service.DispatchMessages(&owner, 4);
    EXPECT_EQ(std::vector<int>(destroyed, destroyed + 5), (std::vector<int>{0, 1, 0, 1, 1}));
    EXPECT_EQ(owner.logs,
              (std::vector<std::string>{"delete cash", "delete cash", "delete cash", "didnot delete cash",
                                        "didnot delete cash", "didnot delete cash", "didnot delete cash"}));
    EXPECT_EQ(a.releaseCalls, 1) << "passes with nothing new do not ask again";
    EXPECT_EQ(c.releaseCalls, 1);

    // Closed between two dispatch calls: the next call's first pass sees it.
    c.mayGo = true;
    owner.logs.clear();
    service.DispatchMessages(&owner, 2);
    EXPECT_EQ(destroyed[2], 1);
    EXPECT_EQ(owner.logs,
              (std::vector<std::string>{"delete cash", "didnot delete cash", "didnot delete cash"}));

    // Closed by a receiver: the pass after the delivery sees it; a later parking is seen at once.
    owner.onReceive = [&](CMessage*) { a.mayGo = true; };
    post(1);
    owner.logs.clear();
    service.DispatchMessages(&owner, 2);
    EXPECT_EQ(destroyed[0], 1);
    EXPECT_EQ(owner.logs, (std::vector<std::string>{"didnot delete cash", "delete cash"}));
    int last = 0;
    service.AddCash(new Parked(true, &last));
    service.DispatchMessages(&owner, 1);
    EXPECT_EQ(last, 1);
    owner.logs.clear();
    service.DispatchMessages(&owner, 3);
    EXPECT_TRUE(owner.logs.empty()) << "an empty list logs nothing";
    EXPECT_EQ(service.parkedCount(), 0u);
}

// Hundreds of objects that are never closed cost a pass nothing unless something may have changed.
TEST_F(ServiceQueue, StuckObjectsAreAskedOncePerDispatchCallWhenNothingElseHappens) {
    int destroyed = 0;
    std::vector<Parked*> stuck;
    for (int i = 0; i < 500; ++i) {
        stuck.push_back(new Parked(false, &destroyed));
        service.AddCash(stuck.back());
    }
    for (int frame = 0; frame < 10; ++frame) service.DispatchMessages(&owner, 100);
    EXPECT_EQ(stuck.front()->releaseCalls, 10);
    EXPECT_EQ(stuck.back()->releaseCalls, 10);
    EXPECT_EQ(service.parkedCount(), 500u);
    for (Parked* object : stuck) object->mayGo = true;
    service.DispatchMessages(&owner, 1);
    EXPECT_EQ(destroyed, 500);
    EXPECT_EQ(service.parkedCount(), 0u);
}

TEST_F(ServiceQueue, ParkingLogsThroughTheProcessWideService) {
    Owner globalOwner;
    getGlobalQuorlink()->SetLog(&globalOwner);
    int destroyed = 0;
    service.AddCash(new Parked(true, &destroyed));
    getGlobalQuorlink()->SetLog(nullptr);
    EXPECT_EQ(globalOwner.logCount("m_pCashList push_back"), 1u);
    EXPECT_EQ(owner.logCount("m_pCashList push_back"), 0u);
    service.DispatchMessages(&owner, 1);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ServiceQueue, VersionNoOpAndTheExportedService) {
    EXPECT_STREQ(service.GetVersion(), "beta 0.1");
    int anything = 0;
    EXPECT_TRUE(service.NoOp(&anything));
    EXPECT_TRUE(service.NoOp(nullptr));
    ASSERT_NE(GetQuorlink(), nullptr);
    EXPECT_EQ(GetQuorlink(), static_cast<IQuorlink*>(getGlobalQuorlink()));
    EXPECT_STREQ(GetQuorlink()->GetVersion(), "beta 0.1");
}

TEST_F(ServiceQueue, LoggingStopsWhenTheLogIsCleared) {
    service.SetLog(nullptr);
    int destroyed = 0;
    service.AddCash(new Parked(true, &destroyed));
    service.DispatchMessages(&owner, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(owner.logs.empty());
}

}  // namespace
