// CClientKernel: every message kind becomes its script call; what is dropped leaves the Lua state as it
// was; a frame delivers at most 100 messages, in queue order. Messages reach the bridge by the real
// road (the program's connection service and its dispatch) or, for the message records the service
// never makes (null, odd kinds), by a direct call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "base/Director.h"
#include "lua/tolua_fix.h"
#include "quorlink/CMessage.h"
#include "quorlink/IQuorlink.h"

using test_support::TestScriptHost;

namespace {

// One message record as the service would hand it to the bridge, and the text that describe('k',
// 1) must give afterwards; name only labels the case in failure traces.
struct KernelCase {
    const char* name;
    uint32_t kind;
    uint32_t mainCmd;
    uint32_t subCmd;
    std::vector<uint8_t> payload;
    const char* expected;  // describe('k', 1) after the call, "none" when nothing was called
};

// Hands one message record to the bridge as the service would, then drains the autorelease pool.
void deliver(CClientKernel& kernel, int handler, const KernelCase& c) {
    CMessage message;
    // serverId carries the Lua handler reference, so the kernel calls the function that reference
    // names.
    message.serverId = handler;
    message.kind = c.kind;
    message.mainCmd = c.mainCmd;
    message.subCmd = c.subCmd;
    // An empty payload leaves data and dataSize as the record sets them by default, which the
    // cases expect to reach the handler as a growable, empty buffer.
    if (!c.payload.empty()) {
        message.dataSize = static_cast<uint32_t>(c.payload.size());
        message.data = new uint8_t[c.payload.size()];
        std::memcpy(message.data, c.payload.data(), c.payload.size());
    }
    kernel.ReceiveMessage(&message);
    cocos2d::Director::getInstance()->mainLoop(0.0f);
}

// A bridge that counts the messages the service hands it.
class CountingKernel : public CClientKernel {
public:
    // Counts each record before the base class handles it, so received includes records that end
    // up calling nothing.
    void ReceiveMessage(CMessage* message) override {
        ++received;
        CClientKernel::ReceiveMessage(message);
    }
    int received = 0;
};

}  // namespace

TEST(ClientKernel, EachSocketKindBecomesACommandBufferForTheHandler) {
    TestScriptHost& host = bridge_test::bridgeHost();
    const int handler = host.reference("recorder('k')");
    ASSERT_NE(handler, 0);

    // Worked cases: 0x10005 and 0x20007 arrive as 5 and 7, their low 16 bits; an error with main
    // command 6 arrives as the little-endian field 0600; kind 0x10001 calls nothing even though
    // its low 16 bits are 1, which shows the kind is compared in all 32 bits.
    const std::vector<KernelCase> cases = {
        {"connected: growable, empty, (0, 1)", MSG_KIND_CONNECTED, 0, 0, {}, "0,1,0,0,"},
        {"data: fixed of the payload size at position 0",
         MSG_KIND_DATA,
         5,
         7,
         {1, 2, 3, 4, 5, 6},
         "5,7,6,0,010203040506"},
        {"data without payload: growable and empty", MSG_KIND_DATA, 3, 4, {}, "3,4,0,0,"},
        {"data with main 0 is a packet like any other", MSG_KIND_DATA, 0, 9, {0xAB}, "0,9,1,0,ab"},
        {"commands keep their low 16 bits", MSG_KIND_DATA, 0x10005, 0x20007, {}, "5,7,0,0,"},
        {"closed: growable, empty, (0, 3)", MSG_KIND_CLOSED, 0, 0, {}, "0,3,0,0,"},
        {"error: the code from the main command as a 16-bit field",
         MSG_KIND_ERROR,
         6,
         0,
         {},
         "0,2,2,0,0600,code=6"},
        {"error of the program's build: code 0", MSG_KIND_ERROR, 0, 2, {}, "0,2,2,0,0000,code=0"},
        {"kind 0 calls nothing", 0, 1, 1, {}, "none"},
        {"kind 7 calls nothing", 7, 1, 1, {}, "none"},
        {"the kind is read in all its 32 bits", 0x10001, 0, 0, {}, "none"},
    };
    for (const KernelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the recorder's table first means describe('k', 1) and count('k') see only this
        // case's call.
        EXPECT_EQ(host.run("events.k = {}"), "");
        deliver(host.kernel(), handler, c);
        EXPECT_EQ(host.eval("describe('k', 1)"), c.expected);
        // Each record calls the handler at most once, so the count is 1, or 0 for the cases
        // expecting none.
        EXPECT_EQ(host.number("count('k')"), std::string(c.expected) == "none" ? 0 : 1);
    }
}

TEST(ClientKernel, ReceivedBufferReadsFieldsAtOnce) {
    TestScriptHost& host = bridge_test::bridgeHost();
    EXPECT_EQ(host.run(R"(
        fieldsSeen = nil
        function fieldReader(cmd)
          fieldsSeen = table.concat({ cmd:readword(), cmd:readint(), nvals(cmd:readbyte()) }, ',')
        end)"),
              "");
    const int handler = host.reference("fieldReader");
    // word 0x0102, int -2, and nothing after the 6 bytes (no value at all, not even nil).
    deliver(host.kernel(), handler, {"", MSG_KIND_DATA, 5, 7, {0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}, ""});
    EXPECT_EQ(host.eval("fieldsSeen"), "258,-2,0");
}

TEST(ClientKernel, TaskResultsCallTheHandlerWithTwoIntegers) {
    TestScriptHost& host = bridge_test::bridgeHost();
    EXPECT_EQ(host.run(R"(
        taskCalls = {}
        function taskHandler(...)
          local n = select('#', ...)
          local a, b = ...
          table.insert(taskCalls, string.format('%d:%s:%s:%s:%s', n, type(a), tostring(a), type(b), tostring(b)))
        end)"),
              "");
    const int handler = host.reference("taskHandler");
    deliver(host.kernel(), handler, {"", MSG_KIND_DOWNLOAD, 1, 55, {}, ""});
    deliver(host.kernel(), handler, {"", MSG_KIND_UNZIP, 1, 0, {}, ""});
    // The main command 0x1FFFF reaches the handler as 65535, its low 16 bits, and the sub command
    // 65535 stays as it is; every call gets exactly two numbers.
    deliver(host.kernel(), handler, {"", MSG_KIND_DOWNLOAD, 0x1FFFF, 65535, {}, ""});
    EXPECT_EQ(host.eval("table.concat(taskCalls, ' ')"),
              "2:number:1:number:55 2:number:1:number:0 2:number:65535:number:65535");
}

TEST(ClientKernel, MessagesForNoFunctionCallNothingAndLeaveTheStack) {
    TestScriptHost& host = bridge_test::bridgeHost();
    lua_State* L = host.state();
    const int removed = host.reference("recorder('gone')");
    toluafix_remove_function_by_refid(L, removed);

    // Values that a caller had on the stack must survive a dropped message untouched.
    lua_settop(L, 0);
    lua_pushstring(L, "keep");
    lua_pushinteger(L, 42);
    // Three references that lead to no function: zero, a reference already removed, and a large
    // number.
    const std::vector<int> handlers = {0, removed, 0x7FFFFF00};
    for (const int handler : handlers) {
        SCOPED_TRACE(handler);
        for (const uint32_t kind : {1u, 2u, 3u, 4u, 5u, 6u}) {
            CMessage message;
            message.serverId = handler;
            message.kind = kind;
            host.kernel().ReceiveMessage(&message);
            // After each dropped kind, from 1 through 6, the two values the caller pushed must
            // still be the only ones on the stack.
            ASSERT_EQ(lua_gettop(L), 2);
            EXPECT_STREQ(lua_tostring(L, 1), "keep");
            EXPECT_EQ(lua_tointeger(L, 2), 42);
        }
    }
    // A null record is dropped in the same way and also leaves the stack as it was.
    host.kernel().ReceiveMessage(nullptr);
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
    // The removed handler was never called, so its recorder saw nothing.
    EXPECT_EQ(host.number("count('gone')"), 0);
}

TEST(ClientKernel, AScriptErrorEndsOnlyThatCall) {
    TestScriptHost& host = bridge_test::bridgeHost();
    EXPECT_EQ(
        host.run(
            "failing = 0; function failingHandler(cmd) failing = failing + 1; error('handler fails') end"),
        "");
    const int handler = host.reference("failingHandler");
    IQuorlink* service = GetQuorlink();
    ASSERT_NE(service, nullptr);
    // These three messages go through the service's queue and are delivered by host.frame();
    // failing reaching 3 shows that the error raised in one call does not stop the later calls.
    for (uint16_t i = 0; i < 3; ++i) service->HandleMessage(MSG_KIND_DATA, handler, 1, i, nullptr, 0);
    host.frame();
    EXPECT_EQ(host.number("failing"), 3);
}

TEST(ClientKernel, AFrameDeliversAtMostOneHundredInQueueOrder) {
    TestScriptHost& host = bridge_test::bridgeHost();
    EXPECT_EQ(host.run(R"(
        order = {}
        function orderHandler(cmd) order[#order + 1] = cmd:getsub() end
        function inOrder()
          for i = 1, #order do if order[i] ~= i then return false end end
          return true
        end)"),
              "");
    const int handler = host.reference("orderHandler");
    IQuorlink* service = GetQuorlink();
    ASSERT_NE(service, nullptr);

    auto kernel = std::make_unique<CountingKernel>();
    // All 250 messages are queued before any pump, so every pump finds more waiting than a single
    // frame may deliver.
    for (uint16_t i = 1; i <= 250; ++i) service->HandleMessage(MSG_KIND_DATA, handler, 2, i, nullptr, 0);

    // With a cap of 100 per pump, the totals grow 100, then 200, then the remaining 50 for 250;
    // inOrder checks that the sub command at position i is i.
    const int expectedTotals[] = {100, 200, 250};
    for (const int total : expectedTotals) {
        kernel->pumpMessages(0.0f);
        cocos2d::Director::getInstance()->mainLoop(0.0f);
        EXPECT_EQ(kernel->received, total);
        EXPECT_EQ(host.number("#order"), total);
        EXPECT_TRUE(host.truth("inOrder()"));
    }
}
