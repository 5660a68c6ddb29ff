// The application delegate goes away while connection workers end: its destructor takes the bridge
// away from the connection service as the service's log sink and then deletes it, while workers whose
// server dropped them still log as they finish. No worker may still be inside the old sink, or
// call it, once the delegate has gone (run under the address sanitizer, such a call is a
// use after free).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "AppDelegate.h"
#include "LoopbackServer.h"
#include "LuaChunks.h"
#include "TestProject.h"
#include "base/Director.h"
#include "base/FileUtils.h"
#include "lua/LuaBinding.h"
#include "lua/LuaEngine.h"
#include "quorlink/IQuorlink.h"

namespace program_test {
namespace {

using namespace std::chrono_literals;

TEST(DelegateShutdown, TheDelegateGoesAwayWhileConnectionsEnd) {
    constexpr int kRounds = 12;
    constexpr int kSockets = 8;
    quorlink_test::LoopbackServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    cocos2d::Director* director = cocos2d::Director::getInstance();
    size_t accepted = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TestProject project;
        project.setMain("connected = 0\nsockets = {}\nfor i = 1, " + std::to_string(kSockets) +
                        " do\n"
                        "  sockets[i] = CClientSocket:createSocket(function(cmd)\n"
                        "    if cmd:getmain() == 0 and cmd:getsub() == 1 then connected = connected + 1 end\n"
                        "  end)\n"
                        "  sockets[i]:connectSocket('127.0.0.1', " +
                        std::to_string(server.port()) + ")\nend\n");
        auto* files = cocos2d::FileUtils::getInstance();
        files->setSearchPaths({});
        files->setDefaultResourceRootPath(project.dir());
        files->setWritablePath(project.writable());
        auto delegate = std::make_unique<AppDelegate>();
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());

        // Frames until every socket is connected, then the server drops them all and the script
        // releases them: their workers fail and log as they finish, while the delegate goes away.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (test_support::evalText(getScriptState(), "connected") != std::to_string(kSockets) &&
               std::chrono::steady_clock::now() < deadline) {
            director->mainLoop(1.0f / 60.0f);
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(test_support::evalText(getScriptState(), "connected"), std::to_string(kSockets));
        accepted += kSockets;
        ASSERT_TRUE(server.waitForConnections(accepted, 10s));
        for (size_t index = accepted - kSockets; index < accepted; ++index) server.closeConnection(index);
        EXPECT_EQ(test_support::runChunk(getScriptState(),
                                         "for _, s in ipairs(sockets) do s:relaseSocket() end", "=release"),
                  "");

        director->reset();
        delegate.reset();
        cocos2d::LuaEngine::destroyInstance();
        // The workers finish against no sink; dispatch deletes what has been parked so far.
        GetQuorlink()->DispatchMessages(nullptr, 1000);
    }
}

}  // namespace
}  // namespace program_test
