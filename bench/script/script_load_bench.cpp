// Loading a 1 MB Lua source in the encrypted asset form through LuaStack::luaLoadBuffer, against
// luaL_loadbuffer of the same plain source, in the same run. Target: the encrypted load takes at most
// 1.5 times the plain one. Run: bench_script_load (the ratio is in the "vs_plain" counter of the
// encrypted case when both cases run in one process).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ScriptStartup.h"
#include "support/RatioReporter.h"
#include "lua/AssetCodec.h"
#include "lua/AssetSettings.h"
#include "lua/LuaStack.h"

namespace {

std::string makeSource(size_t targetBytes) {
    std::string source = "local t = {}\n";
    for (int i = 0; source.size() < targetBytes; ++i) {
        source += "t[" + std::to_string(i) + "] = function(a, b) local c = a * " + std::to_string(i) +
                  " + b; if c > 10 then return 'value " + std::to_string(i) + "' end return c end\n";
    }
    source += "return t\n";
    return source;
}

const std::string& source() {
    static const std::string text = makeSource(1 << 20);
    return text;
}

void BM_PlainLoad(benchmark::State& state) {
    auto stack = cocos2d::LuaStack::create();
    lua_State* L = stack->getLuaState();
    const std::string& text = source();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, text.data(), text.size(), "bench") != 0)
            state.SkipWithError("plain load failed");
        lua_pop(L, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_EncryptedLoad(benchmark::State& state) {
    auto stack = cocos2d::LuaStack::create();
    lua_State* L = stack->getLuaState();
    const std::string& text = source();
    const velmora::AssetKey key = velmora::assetKey();
    const std::vector<unsigned char> packed = velmora::encodeAsset(
        reinterpret_cast<const unsigned char*>(text.data()), text.size(), key.data(), key.size());
    installAssetKey(stack.get());
    for (auto _ : state) {
        if (stack->luaLoadBuffer(L, reinterpret_cast<const char*>(packed.data()), packed.size(), "bench") !=
            0) {
            state.SkipWithError("encrypted load failed");
        }
        lua_pop(L, 1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Plain first; its mean time per load becomes the reference of the encrypted case's ratio.
    bench_support::RatioReporter reporter("Plain", "Encrypted", "vs_plain");
    benchmark::RegisterBenchmark("BM_PlainLoad", BM_PlainLoad)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_EncryptedLoad", BM_EncryptedLoad)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
