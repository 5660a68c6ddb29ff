// The script socket end to end: Lua scripts run by the program's Lua state drive CClientSocket against
// a loopback test server, through the program's build of the connection service, and receive what the
// server sends through CClientKernel, one pumped frame at a time.
//
// Each test starts its own server on an ephemeral port of 127.0.0.1 and ends every connection it
// opened, so that no event of one test reaches the next. The tests that leave a connection running
// after dropping its socket object (closeSocket) come last: such a connection ends only when its
// server goes with the test, and its error event may then reach its handler in a later test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "CQuorlink.h"
#include "ClientSocket.h"
#include "GlobalQuorlink.h"
#include "LoopbackServer.h"
#include "QuorlinkSettings.h"
#include "BridgeScripts.h"
#include "quorlink/ILog.h"
#include "quorlink/IQuorlink.h"

using bridge_test::hex;
using quorlink_test::LoopbackServer;
using quorlink_test::ServerPacket;
using test_support::TestScriptHost;

namespace {

// Little-endian field writer for expected payloads.
class Fields {
public:
    template <typename T>
    Fields& put(T value) {
        using Bits =
            std::conditional_t<sizeof(T) == 1, uint8_t,
                               std::conditional_t<sizeof(T) == 2, uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        static_assert(sizeof(Bits) == sizeof(T));
        Bits bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (size_t i = 0; i < sizeof bits; ++i) {
            bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(bits) >> (8 * i)));
        }
        return *this;
    }
    Fields& units(const std::vector<uint16_t>& text) {
        for (const uint16_t unit : text) put(unit);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

class ScriptSocket : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.error();
        EXPECT_EQ(host.run("PORT = " + std::to_string(server.port()) + "; sockets = {}"), "");
    }

    // Creates sockets[name] whose handler records into events[name] and connects it to the test
    // server (`extra` adds arguments after the port); waits for the connected event.
    void connect(const std::string& name, const std::string& extra = "") {
        EXPECT_EQ(host.run("sockets." + name + " = CClientSocket:createSocket(recorder('" + name + "'))"),
                  "");
        ASSERT_EQ(host.eval("sockets." + name + ":connectSocket('127.0.0.1', PORT" + extra + ")"), "true");
        ASSERT_TRUE(host.pumpUntil("count('" + name + "') >= 1")) << "no connected event for " << name;
        EXPECT_EQ(host.eval("describe('" + name + "', 1)"), "0,1,0,0,");
        ASSERT_TRUE(server.waitForConnections(++connections, kWaitMs));
    }

    // The packets a connection received so far, without the client's heartbeats (which a slow run may
    // add after 15 quiet seconds).
    std::vector<ServerPacket> packets(size_t connection) const {
        std::vector<ServerPacket> result;
        for (ServerPacket& packet : server.packets(connection)) {
            if (packet.mainCmd == 0 && packet.subCmd == 1) continue;
            result.push_back(std::move(packet));
        }
        return result;
    }

    // Waits until a connection received `count` packets other than heartbeats.
    std::vector<ServerPacket> waitForPackets(size_t connection, size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + kWaitMs;
        for (int round = 0; round < 100000; ++round) {
            std::vector<ServerPacket> got = packets(connection);
            if (got.size() >= count || std::chrono::steady_clock::now() >= deadline) return got;
            server.waitForPackets(connection, server.packetCount(connection) + 1,
                                  std::chrono::milliseconds(50));
        }
        return packets(connection);
    }

    // Closes the socket the silent way and waits until the server has seen the connection go.
    void release(const std::string& name, size_t connection) {
        EXPECT_EQ(host.run("sockets." + name + ":relaseSocket()"), "");
        EXPECT_TRUE(server.waitForPeerClosed(connection, kWaitMs));
    }

    static constexpr std::chrono::milliseconds kWaitMs{20000};

    TestScriptHost& host = bridge_test::bridgeHost();
    LoopbackServer server;
    size_t connections = 0;
};

// Collects the service's log texts (written from worker threads and the dispatching thread).
class LogCapture : public ILog {
public:
    void WriteLog(const char* text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(text ? text : "");
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_lines, {});
    }

    // Waits until a connection's worker has ended: it closes its socket and parks the connection on the
    // release list (and logs so) only after it has posted its last event.
    bool waitForParked() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int round = 0; round < 200000 && std::chrono::steady_clock::now() < deadline; ++round) {
            for (const std::string& line : take()) {
                if (line == "m_pCashList push_back") return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A LogCapture that is the service's log while it exists; the bridge is the log again afterwards.
class ServiceLog : public LogCapture {
public:
    explicit ServiceLog(TestScriptHost& host) : m_host(host) { GetQuorlink()->SetLog(this); }
    ~ServiceLog() { GetQuorlink()->SetLog(&m_host.kernel()); }

    // Runs frames until at least `deletes` connection objects have been deleted since this log was set,
    // and then a frame's dispatch logs nothing: it found the release list empty, so every object
    // parked so far is gone. A parked object that is never closed keeps the list from emptying.
    bool releaseListEmptied(size_t deletes) {
        return m_host.framesUntil([&] {
            const std::vector<std::string> lines = take();
            for (const std::string& line : lines) m_deletes += line == "delete cash";
            return m_deletes >= deletes && lines.empty();
        });
    }

private:
    TestScriptHost& m_host;
    size_t m_deletes = 0;
};

}  // namespace

TEST_F(ScriptSocket, ConnectSendsTheValidationBlock) {
    struct Case {
        const char* name;
        std::string extra;  // arguments after the port
        std::vector<uint8_t> block;
    };
    const quorlink::ValidateBlock& defaultBlock = quorlink::PROGRAM_VALIDATE_BLOCK;
    std::vector<uint8_t> seventy = Fields().units(std::vector<uint16_t>(64, 'x')).bytes;
    std::vector<uint8_t> abc = Fields().units({'a', 'b', 'c'}).bytes;
    abc.resize(128);
    std::vector<uint8_t> number = Fields().units({'1', '2', '3', '4', '5'}).bytes;
    number.resize(128);
    const std::vector<Case> cases = {
        {"host and port only: the default block", "", {defaultBlock.begin(), defaultBlock.end()}},
        {"a text as UTF-16LE", ", 'abc'", abc},
        {"70 characters: the first 64, no terminator", ", string.rep('x', 70)", seventy},
        {"an empty text: all zeros", ", ''", std::vector<uint8_t>(128, 0)},
        {"a number as its text", ", 12345", number},
        {"a value that is not text: the default block", ", {}", {defaultBlock.begin(), defaultBlock.end()}},
        {"five values: the default block", ", 'abc', 1", {defaultBlock.begin(), defaultBlock.end()}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string name = "v" + std::to_string(i);
        connect(name, c.extra);
        const std::vector<ServerPacket> got = waitForPackets(i, 1);
        ASSERT_GE(got.size(), 1u);
        EXPECT_EQ(got[0].mainCmd, 0);
        EXPECT_EQ(got[0].subCmd, 2);
        EXPECT_EQ(hex(got[0].payload), hex(c.block));
        release(name, i);
        EXPECT_EQ(host.number("count('" + name + "')"), 1);
    }
}

TEST_F(ScriptSocket, RefusedConnectsAnswerFalseAndFailuresReachTheHandler) {
    connect("c");
    // A connection object accepts Connect once.
    EXPECT_EQ(host.eval("sockets.c:connectSocket('127.0.0.1', PORT)"), "false");
    release("c", 0);

    EXPECT_EQ(host.run("sockets.d = CClientSocket:createSocket(recorder('d'))"), "");
    EXPECT_EQ(host.eval("sockets.d:connectSocket('', PORT)"), "false");
    EXPECT_EQ(host.eval("sockets.d:connectSocket()"), "false");
    EXPECT_EQ(host.eval("sockets.d:connectSocket(nil, PORT)"), "false");
    EXPECT_EQ(host.eval("sockets.d:connectSocket(string.rep('h', 300), PORT)"), "false");

    // A port where nothing listens any more: the refusal arrives as the error event (code 0 in the
    // program's build), and the object stays valid but cannot connect again.
    uint16_t closedPort = 0;
    {
        LoopbackServer gone;
        ASSERT_TRUE(gone.ok());
        closedPort = gone.port();
    }
    ASSERT_EQ(host.eval("sockets.d:connectSocket('127.0.0.1', " + std::to_string(closedPort) + ")"), "true");
    ASSERT_TRUE(host.pumpUntil("count('d') >= 1"));
    EXPECT_EQ(host.eval("describe('d', 1)"), "0,2,2,0,0000,code=0");
    EXPECT_EQ(host.eval("sockets.d:connectSocket('127.0.0.1', PORT)"), "false");
    EXPECT_EQ(host.run("sockets.d:relaseSocket()"), "");
}

TEST_F(ScriptSocket, SendsCommandBuffers) {
    connect("s");
    EXPECT_EQ(host.run(R"(
        sent = {}
        local g = CCmd_Data:create()
        g:setcmdinfo(3, 9)
        g:pushword(0x1234); g:pushint(-2); g:pushstring('ab', 2)           -- 10 bytes written
        sent.growable = sockets.s:sendData(g)

        local f = CCmd_Data:create(20)
        f:setcmdinfo(4, 1)
        f:pushdouble(1.5); f:pushword(7)                                   -- 10 of 20 bytes written
        sent.fixed = sockets.s:sendData(f)

        local a = CCmd_Data:create()
        a:setcmdinfo(65535, 0)
        a:pushbool(true); a:pushbyte(255); a:pushword(65535); a:pushshort(-2); a:pushint(-100000)
        a:pushdword(4000000000); a:pushfloat(0.5); a:pushdouble(-2.25)
        a:pushscore(Integer64.new(-1234567890123)); a:pushstring('h\195\169', 4)
        sent.typed = sockets.s:sendData(a)

        sent.largest = sockets.s:sendData(CCmd_Data:create(16375))
        sent.tooLarge = nvals(sockets.s:sendData(CCmd_Data:create(16376)))
        sent.noBuffer = nvals(sockets.s:sendData())
        sent.extra = nvals(sockets.s:sendData(g, 1))
        sent.number = nvals(sockets.s:sendData(5))
        sent.socketAsBuffer = nvals(sockets.s:sendData(sockets.s))
        sent.bufferAsSocket = nvals(CClientSocket.sendData(g, g))

        local early = CClientSocket:createSocket(function() end)
        sent.beforeConnect = nvals(early:sendData(g))
        early:relaseSocket()
    )"),
              "");
    EXPECT_EQ(host.eval("sent.growable"), "true");
    EXPECT_EQ(host.eval("sent.fixed"), "true");
    EXPECT_EQ(host.eval("sent.typed"), "true");
    EXPECT_EQ(host.eval("sent.largest"), "true");
    for (const char* refused :
         {"tooLarge", "noBuffer", "extra", "number", "socketAsBuffer", "bufferAsSocket", "beforeConnect"}) {
        EXPECT_EQ(host.eval(std::string("sent.") + refused), "0") << refused;
    }

    const std::vector<ServerPacket> got = waitForPackets(0, 5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].mainCmd, 3);
    EXPECT_EQ(got[1].subCmd, 9);
    EXPECT_EQ(hex(got[1].payload),
              hex(Fields().put<uint16_t>(0x1234).put<int32_t>(-2).units({'a', 'b'}).bytes));

    std::vector<uint8_t> fixed = Fields().put(1.5).put<uint16_t>(7).bytes;
    fixed.resize(20);  // the whole capacity goes out, the unwritten bytes as zeros
    EXPECT_EQ(got[2].mainCmd, 4);
    EXPECT_EQ(got[2].subCmd, 1);
    EXPECT_EQ(hex(got[2].payload), hex(fixed));

    const std::vector<uint8_t> typed = Fields()
                                           .put<uint8_t>(1)
                                           .put<uint8_t>(255)
                                           .put<uint16_t>(65535)
                                           .put<int16_t>(-2)
                                           .put<int32_t>(-100000)
                                           .put<uint32_t>(4000000000u)
                                           .put(0.5f)
                                           .put(-2.25)
                                           .put<int64_t>(-1234567890123LL)
                                           .units({'h', 0xE9, 0, 0})
                                           .bytes;
    EXPECT_EQ(got[3].mainCmd, 65535);
    EXPECT_EQ(got[3].subCmd, 0);
    EXPECT_EQ(hex(got[3].payload), hex(typed));

    EXPECT_EQ(got[4].payloadSize, 16375u);
    EXPECT_EQ(got[4].packetSize, 16383u);
    release("s", 0);
}

TEST_F(ScriptSocket, ReceivesServerPacketsInTheHandler) {
    EXPECT_EQ(host.run(R"(
        typed = nil
        local record = recorder('r')
        function typedReader(cmd)
          if cmd:getmain() == 9 then
            local v = Integer64.new()
            typed = table.concat({ tostring(cmd:readbool()), cmd:readbyte(), cmd:readword(), cmd:readshort(),
              cmd:readint(), string.format('%.0f', cmd:readdword()), cmd:readfloat(), cmd:readdouble(),
              cmd:readscore(v):getstring(10), cmd:readstring(4), cmd:getcurlen(), cmd:getlen() }, ',')
            cmd:resetread()
          end
          record(cmd)
        end
        sockets.r = CClientSocket:createSocket(typedReader)
        events.r = {}
    )"),
              "");
    ASSERT_EQ(host.eval("sockets.r:connectSocket('127.0.0.1', PORT)"), "true");
    ASSERT_TRUE(host.pumpUntil("count('r') >= 1"));
    ASSERT_TRUE(server.waitForConnections(1, kWaitMs));

    const std::vector<uint8_t> typed = Fields()
                                           .put<uint8_t>(1)
                                           .put<uint8_t>(200)
                                           .put<uint16_t>(65000)
                                           .put<int16_t>(-3)
                                           .put<int32_t>(-100000)
                                           .put<uint32_t>(4000000000u)
                                           .put(0.5f)
                                           .put(-2.25)
                                           .put<int64_t>(-1234567890123LL)
                                           .units({'h', 0xE9, 0, 0})
                                           .bytes;
    std::vector<uint8_t> largest(16376);  // the largest packet the receive buffer frames: 16384 bytes
    for (size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<uint8_t>(i * 7 + 3);

    server.sendPacket(0, 5, 7, {1, 2, 3, 4, 5, 6});
    server.sendPacket(0, 3, 4);
    server.sendPacket(0, 0, 1);  // the server's heartbeat: consumed by the connection
    server.sendPacket(0, 0, 5, {0xAA, 0xBB});
    server.sendPacket(0, 9, 1, typed);
    server.sendPacket(0, 1, 2, largest);
    ASSERT_TRUE(host.pumpUntil("count('r') >= 6"));

    EXPECT_EQ(host.eval("describe('r', 2)"), "5,7,6,0,010203040506");
    EXPECT_EQ(host.eval("describe('r', 3)"), "3,4,0,0,");
    EXPECT_EQ(host.eval("describe('r', 4)"), "0,5,2,0,aabb");
    EXPECT_EQ(host.eval("describe('r', 5)"), "9,1," + std::to_string(typed.size()) + ",0," + hex(typed));
    EXPECT_EQ(host.eval("typed"),
              "true,200,65000,-3,-100000,4000000000,0.5,-2.25,-1234567890123,h\xC3\xA9,42,42");
    EXPECT_EQ(host.eval("describe('r', 6)"), "1,2,16376,0," + hex(largest));
    release("r", 0);
    EXPECT_EQ(host.number("count('r')"), 6);
}

TEST_F(ScriptSocket, ServerClosingGivesTheErrorEvent) {
    connect("e");
    LogCapture log;
    IQuorlink* service = GetQuorlink();
    service->SetLog(&log);
    server.closeConnection(0);
    // The event can reach the script before the worker has closed its socket, and a send on a socket
    // whose peer has only just closed still succeeds: judge the send once the worker has ended.
    const bool parked = log.waitForParked();
    service->SetLog(&host.kernel());
    ASSERT_TRUE(parked) << "the connection did not end";
    ASSERT_TRUE(host.pumpUntil("count('e') >= 2"));
    // The program's build reports every failure with code 0.
    EXPECT_EQ(host.eval("describe('e', 2)"), "0,2,2,0,0000,code=0");
    // After the failure the socket is still valid until its owner closes it.
    EXPECT_EQ(host.eval("nvals(sockets.e:sendData(CCmd_Data:create()))"), "0");
    EXPECT_EQ(host.run("sockets.e:relaseSocket()"), "");
}

TEST_F(ScriptSocket, OversizedServerPacketGivesTheErrorEvent) {
    connect("o");
    // A header announcing 16385 bytes cannot be framed in the 16384-byte receive buffer.
    server.sendRaw(0, {1, 0, 0x01, 0x40, 0, 0, 0, 0, 1, 2, 3, 4});
    ASSERT_TRUE(host.pumpUntil("count('o') >= 2"));
    EXPECT_EQ(host.eval("describe('o', 2)"), "0,2,2,0,0000,code=0");
    EXPECT_TRUE(server.waitForPeerClosed(0, kWaitMs));
    EXPECT_EQ(host.run("sockets.o:relaseSocket()"), "");
    EXPECT_EQ(host.number("count('o')"), 2);
}

TEST_F(ScriptSocket, SettersReachTheConnection) {
    connect("t");
    EXPECT_EQ(host.run(R"(
        setters = { sockets.t:setheartbeatkeep(true), sockets.t:setwaittime(-1), sockets.t:setdelaytime(0) }
        setterResults = nvals(sockets.t:setheartbeatkeep(false)) + nvals(sockets.t:setwaittime())
    )"),
              "");
    EXPECT_EQ(host.eval("#setters + setterResults"), "0");
    // A negative receive timeout expires at the connection's next pass.
    EXPECT_EQ(host.run("sockets.t:setdelaytime(-1)"), "");
    ASSERT_TRUE(host.pumpUntil("count('t') >= 2"));
    EXPECT_EQ(host.eval("describe('t', 2)"), "0,2,2,0,0000,code=0");
    EXPECT_EQ(host.run("sockets.t:relaseSocket()"), "");
}

TEST_F(ScriptSocket, WrongValuesGiveNothing) {
    struct Case {
        const char* call;
        const char* expected;  // nvals(...) of the call, or the value it gave
    };
    EXPECT_EQ(host.run("handler = function() end; buffer = CCmd_Data:create()"), "");
    const std::vector<Case> cases = {
        {"nvals(CClientSocket:createSocket())", "0"},
        {"nvals(CClientSocket:createSocket(5))", "0"},
        {"nvals(CClientSocket:createSocket('print'))", "0"},
        {"nvals(CClientSocket:createSocket({}))", "0"},
        {"nvals(CClientSocket:createSocket(nil))", "0"},
        {"nvals(CClientSocket:createSocket(handler, 1))", "0"},
        {"nvals(CClientSocket.createSocket(handler))", "0"},
        {"nvals(CClientSocket.connectSocket(5, '127.0.0.1', PORT))", "0"},
        {"nvals(CClientSocket.connectSocket(buffer, '127.0.0.1', PORT))", "0"},
        {"nvals(CClientSocket:connectSocket('127.0.0.1', PORT))", "0"},
        {"nvals(CClientSocket.sendData(nil, buffer))", "0"},
        {"nvals(CClientSocket.relaseSocket({}))", "0"},
        {"nvals(CClientSocket.relaseSocket(buffer))", "0"},
        {"nvals(CClientSocket.setheartbeatkeep(buffer, true))", "0"},
        {"nvals(CClientSocket.setdelaytime(1, 5))", "0"},
        {"nvals(CClientSocket.setwaittime('x', 5))", "0"},
        {"CClientSocket.closeSocket()", "true"},
        {"CClientSocket.closeSocket(5)", "true"},
        {"CClientSocket.closeSocket(buffer)", "true"},
        {"CClientSocket:closeSocket()", "true"},
        // The buffer was not touched by any of the calls above.
        {"buffer:getlen()", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(host.eval(c.call), c.expected) << c.call;

    EXPECT_EQ(host.run("made = CClientSocket:createSocket(handler)"), "");
    EXPECT_EQ(host.eval("tolua.type(made)"), "cc.CClientSocket");
    EXPECT_EQ(host.run("made:relaseSocket()"), "");
}

TEST_F(ScriptSocket, RelaseSocketEndsSilentlyAndDestroysTheObject) {
    connect("q");
    EXPECT_EQ(host.run("held = sockets.q"), "");
    release("q", 0);
    // Nothing is posted after the owner's close: a few frames drain whatever was queued before.
    for (int i = 0; i < 5; ++i) host.frame();
    EXPECT_EQ(host.number("count('q')"), 1);

    struct Case {
        const char* call;
        const char* expected;
    };
    const std::vector<Case> destroyed = {
        {"nvals(held:connectSocket('127.0.0.1', PORT))", "0"},
        {"nvals(held:connectSocket('127.0.0.1', PORT, 'abc'))", "0"},
        {"nvals(held:sendData(CCmd_Data:create()))", "0"},
        {"nvals(held:setdelaytime(5))", "0"},
        {"nvals(held:relaseSocket())", "0"},
        {"held:closeSocket()", "true"},
    };
    for (const Case& c : destroyed) EXPECT_EQ(host.eval(c.call), c.expected) << c.call;
    EXPECT_EQ(server.connectionCount(), 1u);
}

// The realistic case: a handler that releases its socket on every event, with several events waiting
// in the first frame after the socket was made (as the program's first frame after its main script).
// Every event queued before the release still reaches the handler; the later releases do nothing.
TEST_F(ScriptSocket, AHandlerThatReleasesItsSocketOnEveryEventGetsEveryQueuedEvent) {
    ASSERT_EQ(host.run(R"(
        seen = {}
        local s
        s = CClientSocket:createSocket(function(cmd)
            table.insert(seen, cmd:getmain() .. ',' .. cmd:getsub())
            s:relaseSocket()
            s:closeSocket()
        end)
        s:connectSocket('127.0.0.1', PORT)
    )"),
              "");
    ASSERT_TRUE(server.waitForConnections(1, kWaitMs));
    ASSERT_EQ(waitForPackets(0, 1).size(), 1u);  // the validation packet
    LogCapture log;
    IQuorlink* service = GetQuorlink();
    service->SetLog(&log);
    server.sendPacket(0, 7, 1, {1});
    server.sendPacket(0, 7, 2, {2});
    server.closeConnection(0);
    // The worker posts the error event before it parks itself on the release list: once it is parked,
    // all four events wait in the queue. No frame runs meanwhile.
    const bool parked = log.waitForParked();
    service->SetLog(&host.kernel());
    ASSERT_TRUE(parked) << "the connection did not end";
    host.frame();
    EXPECT_EQ(host.eval("table.concat(seen, ' ')"), "0,1 7,1 7,2 0,2");
    for (int i = 0; i < 3; ++i) host.frame();
    EXPECT_EQ(host.number("#seen"), 4);
}

// A script may keep its socket object alive past relaseSocket (by retaining it). The service deletes
// the closed connection object; the socket must then never reach it again.
TEST_F(ScriptSocket, ClosedSocketNeverTouchesItsDeletedConnection) {
    const int handler = host.reference("function(cmd) end");
    auto* socket = new cocos2d::CClientSocket(handler);
    ASSERT_TRUE(socket->IsValid());
    ASSERT_TRUE(socket->Connect("127.0.0.1", server.port(), nullptr));
    ASSERT_TRUE(server.waitForConnections(1, kWaitMs));
    ASSERT_TRUE(waitForPackets(0, 1).size() == 1);

    LogCapture log;
    IQuorlink* service = GetQuorlink();
    service->SetLog(&log);
    socket->Close();
    EXPECT_TRUE(server.waitForPeerClosed(0, kWaitMs));

    // Wait until the finished connection has been parked and the release list has been emptied:
    // a frame whose 100 dispatch passes log nothing has deleted every parked object.
    bool parked = false;
    const bool deleted = host.framesUntil([&] {
        const std::vector<std::string> lines = log.take();
        for (const std::string& line : lines) parked = parked || line == "m_pCashList push_back";
        return parked && lines.empty();
    });
    service->SetLog(&host.kernel());
    ASSERT_TRUE(deleted) << "the closed connection was not released";

    EXPECT_FALSE(socket->IsValid());
    EXPECT_FALSE(socket->Connect("127.0.0.1", server.port(), nullptr));
    EXPECT_FALSE(socket->SendData(1, 1, nullptr, 0));
    socket->SetDelayTime(5);
    socket->SetWaitTime(1);
    socket->SetHeartbeatKeep(true);
    socket->Close();
    socket->release();
}

// A socket object given back without a started connection leaves nothing behind: its connection is
// closed at once and deleted by dispatch, and its handler can be collected.
TEST_F(ScriptSocket, SocketsGivenBackWithoutAConnectionLeaveNothingBehind) {
    ServiceLog log(host);
    ASSERT_EQ(host.run(R"(
        handlers = setmetatable({}, { __mode = 'k' })
        for i = 1, 3000 do
          local handler = function() end
          handlers[handler] = true
          local s = CClientSocket:createSocket(handler)
          if i % 3 == 0 then s:connectSocket('', PORT) end  -- refused: no connection either
          s:closeSocket()
        end
    )"),
              "");
    EXPECT_TRUE(log.releaseListEmptied(3000));
    EXPECT_EQ(host.run("collectgarbage('collect')"), "");
    EXPECT_EQ(host.eval("next(handlers) == nil"), "true") << "handlers are still referenced";
    EXPECT_EQ(server.connectionCount(), 0u);
}

// A socket object given back while its connection runs: the connection's events keep reaching the
// handler up to its error event, which is its last; then the connection is closed, deleted by
// dispatch, and holds back no connection parked after it.
TEST_F(ScriptSocket, ASocketGivenBackIsClosedRightAfterItsErrorEvent) {
    enum class GivenBack { BeforeConnected, WhileConnected, ByItsErrorHandler, AfterItsError };
    struct Case {
        const char* name;
        GivenBack when;
        bool refused;  // connects to a port where nothing listens: the error is the only event
    };
    const std::vector<Case> cases = {
        {"given back while connected", GivenBack::WhileConnected, false},
        {"given back before it connected", GivenBack::BeforeConnected, false},
        {"given back by its error handler", GivenBack::ByItsErrorHandler, false},
        {"given back after its error event", GivenBack::AfterItsError, false},
        {"given back while its connect is refused", GivenBack::BeforeConnected, true},
    };
    const uint16_t closedPort = [] {
        LoopbackServer gone;
        return gone.port();
    }();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string name = "g" + std::to_string(i);
        const std::string giveBack = "sockets." + name + ":closeSocket()";
        ServiceLog log(host);
        ASSERT_EQ(host.run("NAME, TARGET_PORT = '" + name + "', " +
                           (c.refused ? std::to_string(closedPort) : "PORT") +
                           "\nBY_HANDLER = " + (c.when == GivenBack::ByItsErrorHandler ? "true" : "false") +
                           "\nAT_ONCE = " + (c.when == GivenBack::BeforeConnected ? "true" : "false")),
                  "");
        // The handler is kept only by its reference (and weakly here, to see it go).
        ASSERT_EQ(host.run(R"(
            handlers = setmetatable({}, { __mode = 'v' })
            local name, record = NAME, recorder(NAME)
            handlers[1] = function(cmd)
              record(cmd)
              if BY_HANDLER and cmd:getmain() == 0 and cmd:getsub() == 2 then sockets[name]:closeSocket() end
            end
            sockets[name] = CClientSocket:createSocket(handlers[1])
            assert(sockets[name]:connectSocket('127.0.0.1', TARGET_PORT))
            if AT_ONCE then sockets[name]:closeSocket() end
        )"),
                  "");
        size_t events = 1;  // the error event
        if (!c.refused) {
            ASSERT_TRUE(host.pumpUntil("count('" + name + "') >= 1"));
            EXPECT_EQ(host.eval("describe('" + name + "', 1)"), "0,1,0,0,");
            ASSERT_TRUE(server.waitForConnections(++connections, kWaitMs));
            if (c.when == GivenBack::WhileConnected) {
                EXPECT_EQ(host.eval(giveBack), "true");
            }
            server.sendPacket(connections - 1, 6, 6, {9});
            ASSERT_TRUE(host.pumpUntil("count('" + name + "') >= 2"));
            EXPECT_EQ(host.eval("describe('" + name + "', 2)"), "6,6,1,0,09");
            server.closeConnection(connections - 1);
            events = 3;
        }
        ASSERT_TRUE(host.pumpUntil("count('" + name + "') >= " + std::to_string(events)));
        EXPECT_EQ(host.eval("describe('" + name + "', " + std::to_string(events) + ")"),
                  "0,2,2,0,0000,code=0");
        if (c.when == GivenBack::AfterItsError) {
            EXPECT_EQ(host.eval(giveBack), "true");
        }

        EXPECT_TRUE(log.releaseListEmptied(1)) << "the connection was not closed";
        EXPECT_EQ(host.number("count('" + name + "')"), events) << "an event after the error";
        EXPECT_EQ(host.run("collectgarbage('collect')"), "");
        EXPECT_EQ(host.eval("handlers[1] == nil"), "true") << "the handler is still referenced";
    }

    // Many connections opened and released after them are all deleted: none of the connections
    // given back holds up the release list.
    ServiceLog log(host);
    ASSERT_EQ(host.run(R"(
        for i = 1, 100 do
          local s = CClientSocket:createSocket(function() end)
          s:connectSocket('127.0.0.1', PORT)
          s:relaseSocket()
        end
    )"),
              "");
    EXPECT_TRUE(log.releaseListEmptied(100));
}

// Every event that was queued when the script gave its socket back with relaseSocket still reaches
// the handler, more than a frame's worth of them; only then is the handler let go of. Given back
// while the connection still runs, and after it has ended (its error event queued too).
TEST_F(ScriptSocket, EventsQueuedBeforeRelaseSocketArriveAndThenTheHandlerGoes) {
    constexpr size_t kPackets = 250;  // two and a half frames of dispatch
    CQuorlink& service = *getGlobalQuorlink();
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "the connection had ended" : "the connection still ran");
        const std::string name = ended ? "qe" : "qr";
        ASSERT_EQ(host.run("NAME = '" + name + "'"), "");
        ASSERT_EQ(host.run(R"(
            handlers = setmetatable({}, { __mode = 'v' })
            local record = recorder(NAME)
            handlers[1] = function(cmd) record(cmd) end
            sockets[NAME] = CClientSocket:createSocket(handlers[1])
            assert(sockets[NAME]:connectSocket('127.0.0.1', PORT))
        )"),
                  "");
        ASSERT_TRUE(host.pumpUntil("count('" + name + "') >= 1"));
        ASSERT_TRUE(server.waitForConnections(++connections, kWaitMs));
        ASSERT_EQ(waitForPackets(connections - 1, 1).size(), 1u);  // the validation packet

        // No frame runs from here until the socket has been given back: everything stays queued.
        LogCapture log;
        service.SetLog(&log);
        for (size_t seq = 0; seq < kPackets; ++seq) {
            server.sendPacket(connections - 1, 7, static_cast<uint16_t>(seq), {static_cast<uint8_t>(seq)});
        }
        size_t expected = 1 + kPackets;
        bool queued = false;
        if (ended) {
            server.closeConnection(connections - 1);
            queued = log.waitForParked();  // its error event is posted before it parks
            ++expected;
        } else {
            service.takeQueuePeak();
            const auto deadline = std::chrono::steady_clock::now() + kWaitMs;
            while (!queued && std::chrono::steady_clock::now() < deadline) {
                queued = service.takeQueuePeak().messages >= kPackets;
                if (!queued) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        service.SetLog(&host.kernel());
        ASSERT_TRUE(queued) << "the packets were not queued";
        ASSERT_EQ(host.run("sockets[NAME]:relaseSocket(); sockets[NAME] = nil"), "");

        ASSERT_TRUE(host.pumpUntil("count('" + name + "') >= " + std::to_string(expected)));
        for (int frame = 0; frame < 3; ++frame) host.frame();
        ASSERT_EQ(host.number("count('" + name + "')"), expected);
        for (size_t seq = 0; seq < kPackets; seq += 83) {
            EXPECT_EQ(
                host.eval("describe('" + name + "', " + std::to_string(2 + seq) + ")"),
                "7," + std::to_string(seq) + ",1,0," + hex(std::vector<uint8_t>{static_cast<uint8_t>(seq)}));
        }
        if (ended) {
            EXPECT_EQ(host.eval("describe('" + name + "', " + std::to_string(expected) + ")"),
                      "0,2,2,0,0000,code=0");
        }
        EXPECT_TRUE(host.framesUntil([&] {
            return host.truth("collectgarbage('collect') == 0 and handlers[1] == nil");
        })) << "the handler is still referenced";
    }
}

// A script keeps a socket whose connection failed and never gives it back; then it opens and gives
// back hundreds of connections, half with relaseSocket once connected, half with closeSocket (their
// connections then end at once through a negative receive timeout). Every connection given back is
// deleted and its handler let go of, batch after batch: the kept one holds nothing up, and what the
// process keeps does not grow with the connections made.
TEST_F(ScriptSocket, ConnectionsGivenBackLeaveNothingBehindWhileAFailedSocketIsKept) {
    constexpr int kBatches = 6;
    constexpr int kBatch = 50;
    CQuorlink& service = *getGlobalQuorlink();
    ServiceLog log(host);
    size_t deletes = 0;
    auto countDeletes = [&] {
        for (const std::string& line : log.take()) deletes += line == "delete cash";
    };
    const uint16_t closedPort = [] {
        LoopbackServer gone;
        return gone.port();
    }();
    ASSERT_EQ(host.run("keptHandler = setmetatable({}, { __mode = 'v' })\n"
                       "keptHandler[1] = recorder('kept')\n"
                       "kept = CClientSocket:createSocket(keptHandler[1])\n"
                       "assert(kept:connectSocket('127.0.0.1', " +
                       std::to_string(closedPort) + "))"),
              "");
    ASSERT_TRUE(host.pumpUntil("count('kept') >= 1"));
    EXPECT_EQ(host.eval("describe('kept', 1)"), "0,2,2,0,0000,code=0");
    ASSERT_TRUE(host.framesUntil([&] { return service.parkedCount() == 1; }))
        << "the failed one was not parked";

    ASSERT_EQ(host.run(R"(
        churn = { connected = 0, errors = 0, late = 0 }
        churnHandlers = setmetatable({}, { __mode = 'k' })
        function churnBatch(first, n)
          for i = first, first + n - 1 do
            local pad = string.rep(string.char(i % 256), 16384)  -- held by the handler alone
            local s, given = nil, false
            local function handler(cmd)
              local main, sub = cmd:getmain(), cmd:getsub()
              if main == 0 and sub == 1 and not given then
                churn.connected = churn.connected + 1
                given = true
                if i % 2 == 0 then
                  s:relaseSocket()
                else
                  s:setdelaytime(-1)
                  s:closeSocket()
                end
                s = nil
              elseif main == 0 and sub == 2 and i % 2 == 1 then
                churn.errors = churn.errors + 1
              else
                churn.late = churn.late + 1
              end
              return #pad
            end
            churnHandlers[handler] = true
            s = CClientSocket:createSocket(handler)
            assert(s:connectSocket('127.0.0.1', PORT))
          end
        end
    )"),
              "");
    for (int batch = 0; batch < kBatches; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        ASSERT_EQ(host.run("churnBatch(" + std::to_string(batch * kBatch + 1) + ", " +
                           std::to_string(kBatch) + ")"),
                  "");
        const int made = (batch + 1) * kBatch;
        ASSERT_TRUE(host.pumpUntil("churn.connected >= " + std::to_string(made) +
                                   " and churn.errors >= " + std::to_string(made / 2)));
        // Every connection of the batch deleted (only the kept one stays parked), every handler gone.
        ASSERT_TRUE(host.framesUntil([&] {
            countDeletes();
            return deletes >= static_cast<size_t>(made) && service.parkedCount() == 1 &&
                   host.truth("collectgarbage('collect') == 0 and next(churnHandlers) == nil");
        })) << deletes
            << " deleted, " << service.parkedCount() << " parked, "
            << host.eval(
                   "(function() local n = 0 for _ in pairs(churnHandlers) do n = n + 1 end return n end)()")
            << " handlers referenced";
    }
    EXPECT_EQ(deletes, static_cast<size_t>(kBatches * kBatch));
    EXPECT_EQ(host.number("churn.late"), 0) << "an event after the socket was given back";
    EXPECT_EQ(host.number("count('kept')"), 1);

    // The kept one goes too once it is given back.
    ASSERT_EQ(host.run("kept:relaseSocket(); kept = nil"), "");
    EXPECT_TRUE(host.framesUntil([&] {
        return service.parkedCount() == 0 &&
               host.truth("collectgarbage('collect') == 0 and keptHandler[1] == nil");
    }));
}

// Last: the connection of a dropped socket object keeps running until it fails.
TEST_F(ScriptSocket, CloseSocketKeepsTheEventsFlowing) {
    connect("k");
    EXPECT_EQ(host.eval("sockets.k:closeSocket()"), "true");
    // The object is gone, the connection is not.
    EXPECT_EQ(host.eval("nvals(sockets.k:connectSocket('127.0.0.1', PORT))"), "0");
    EXPECT_EQ(host.eval("nvals(sockets.k:sendData(CCmd_Data:create()))"), "0");

    server.sendPacket(0, 6, 6, {9});
    ASSERT_TRUE(host.pumpUntil("count('k') >= 2"));
    EXPECT_EQ(host.eval("describe('k', 2)"), "6,6,1,0,09");

    server.closeConnection(0);
    ASSERT_TRUE(host.pumpUntil("count('k') >= 3"));
    EXPECT_EQ(host.eval("describe('k', 3)"), "0,2,2,0,0000,code=0");
}

// Also last: the script's reference to a socket object is given back once, also in the frame the object
// was made in, while the autorelease pool still holds it: a second relaseSocket or closeSocket finds no
// object. Giving it back twice there would free the object under the pool (run under ASan to see it).
// The sequences that start with closeSocket leave their connection running, as closeSocket does.
TEST_F(ScriptSocket, TheScriptsReferenceIsGivenBackOnceInTheFrameItWasMade) {
    const char* const sequences[] = {
        "s:relaseSocket(); s:relaseSocket()",
        "s:relaseSocket(); s:closeSocket(); s:relaseSocket()",
        "s:closeSocket(); s:relaseSocket()",
        "s:closeSocket(); s:closeSocket()",
    };
    for (const char* sequence : sequences) {
        SCOPED_TRACE(sequence);
        ASSERT_EQ(host.run(std::string("local s = CClientSocket:createSocket(function() end)\n"
                                       "s:connectSocket('127.0.0.1', PORT)\n") +
                           sequence +
                           "\nafter = {nvals(s:connectSocket('127.0.0.1', PORT)), nvals(s:setwaittime(1)),"
                           " tostring(s:closeSocket())}"),
                  "");
        EXPECT_EQ(host.eval("table.concat(after, ',')"), "0,0,true");
        host.frame();  // the pool lets go of the object
    }
    // The two connections left running reach the server (the closed ones may end before they connect).
    EXPECT_TRUE(server.waitForConnections(2, kWaitMs));
}
