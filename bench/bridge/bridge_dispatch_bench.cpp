// One frame's worth of received packets: 100 queued data messages pumped through CClientKernel to a Lua
// handler that reads two fields, against a bare loop of 100 lua_pcall calls of the same handler on
// prebuilt command buffers, in the same run. Target: the bridge takes at most 3 times the bare loop.
// Run: bench_bridge_dispatch (the ratio is the "vs_bare" counter of the bridge case).
//
// The bridge case includes what the program pays per frame for these messages: taking them from the
// service's queue, a fresh command buffer each, the handler call and the end-of-frame release of the
// buffers. Queueing the messages (done by connection workers in the program) is not timed.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "CCmd_Data.h"
#include "support/RatioReporter.h"
#include "ClientKernel.h"
#include "lua/LuaBinding.h"
#include "TestScriptHost.h"
#include "base/AutoreleasePool.h"
#include "quorlink/CMessage.h"
#include "quorlink/IQuorlink.h"

namespace {

constexpr int kMessagesPerFrame = CClientKernel::DISPATCH_COUNT_PER_FRAME;
// A word and an int, the two fields the handler reads.
constexpr std::array<uint8_t, 6> kPayload = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12};

const char kHandlerSource[] = R"(
    total = 0
    function onPacket(cmd)
      local word = cmd:readword()
      local int = cmd:readint()
      total = total + word + int
    end
    return onPacket)";

// The program's Lua state, brought up as the program starts it, with the handler; returns the handler's
// reference.
int prepareScript() {
    static const int handler = [] {
        lua_State* L = test_support::startScriptHost();
        const int top = lua_gettop(L);
        int reference = 0;
        if (luaL_loadstring(L, kHandlerSource) == 0 && lua_pcall(L, 0, 1, 0) == 0) {
            reference = makeHandlerReference(L, -1);
        }
        lua_settop(L, top);
        return reference;
    }();
    return handler;
}

void BM_BareLuaCalls(benchmark::State& state) {
    const int handler = prepareScript();
    lua_State* L = getScriptState();
    if (handler == 0) {
        state.SkipWithError("handler script failed");
        return;
    }
    // 100 command buffers made once, kept by this benchmark and, as user data, by a Lua table.
    std::vector<cocos2d::CCmd_Data*> buffers;
    lua_newtable(L);
    const int table = lua_gettop(L);
    for (int i = 0; i < kMessagesPerFrame; ++i) {
        auto* buffer = new cocos2d::CCmd_Data(static_cast<uint16_t>(kPayload.size()));
        buffer->pushData(kPayload.data(), kPayload.size());
        buffers.push_back(buffer);
        pushScriptObject(L, buffer, "cc.CCmd_Data");
        lua_rawseti(L, table, i + 1);
    }
    lua_getglobal(L, "onPacket");
    const int function = lua_gettop(L);

    for (auto _ : state) {
        for (int i = 0; i < kMessagesPerFrame; ++i) {
            buffers[static_cast<size_t>(i)]->resetRead();
            lua_pushvalue(L, function);
            lua_rawgeti(L, table, i + 1);
            if (lua_pcall(L, 1, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                lua_pop(L, 1);
            }
        }
    }
    lua_settop(L, table - 1);
    for (cocos2d::CCmd_Data* buffer : buffers) buffer->release();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessagesPerFrame);
}

void BM_BridgeDispatch(benchmark::State& state) {
    const int handler = prepareScript();
    IQuorlink* service = GetQuorlink();
    if (handler == 0 || service == nullptr) {
        state.SkipWithError("no handler or no connection service");
        return;
    }
    CClientKernel kernel;
    kernel.init();
    for (auto _ : state) {
        for (int i = 0; i < kMessagesPerFrame; ++i) {
            service->HandleMessage(MSG_KIND_DATA, handler, 5, 7, kPayload.data(),
                                   static_cast<uint16_t>(kPayload.size()));
        }
        // Timed by hand: pausing the library's timer costs a CPU-clock system call inside the timed
        // span on every iteration (about 2 us here), which the bare loop does not pay.
        const auto start = std::chrono::steady_clock::now();
        kernel.pumpMessages(0.0f);
        cocos2d::AutoreleasePool::getInstance()->clear();  // the end of the frame
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMessagesPerFrame);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The bare loop first; its mean time per frame becomes the reference of the bridge's ratio.
    bench_support::RatioReporter reporter("Bare", "Bridge", "vs_bare");
    benchmark::RegisterBenchmark("BM_BareLuaCalls", BM_BareLuaCalls)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_BridgeDispatch", BM_BridgeDispatch)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
