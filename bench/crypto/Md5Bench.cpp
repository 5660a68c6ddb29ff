// MD5 throughput: Md5Digest over 64 MB against OpenSSL's MD5 of the same bytes in the same run (target:
// at least 0.8 of OpenSSL's throughput, that is a vs_openssl time ratio of at most 1.25); and the
// script global md5 on 100-byte texts, reported as calls per second. The setup checks that both
// digests agree.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "Md5Digest.h"
#include "OpensslReference.h"
#include "TestScriptHost.h"
#include "support/RatioReporter.h"

namespace {

// 64u << 20 is 67,108,864 bytes (64 MiB). This is a multiple of 8, so the fill loop in input()
// writes whole 8-byte words and never runs past the end.
constexpr size_t kBytes = 64u << 20;
constexpr int kLuaCallsPerIteration = 1000;

const std::string& input() {
    // The bytes are built once, on the first call, and shared by both 64 MB benchmarks and main's
    // check. The fixed seed 64 makes them the same on every run.
    static const std::string bytes = [] {
        std::string data(kBytes, '\0');
        std::mt19937_64 random(64);
        for (size_t i = 0; i < data.size(); i += 8) {
            const uint64_t value = random();
            // Each 64-bit draw is split into 8 bytes, low byte first: k = 0 takes bits 0–7 and k =
            // 7 takes bits 56–63.
            for (size_t k = 0; k < 8; ++k) data[i + k] = static_cast<char>(value >> (8 * k));
        }
        return data;
    }();
    return bytes;
}

void BM_Md5_64MB_OpenSSL(benchmark::State& state) {
    const std::string& bytes = input();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    // Bytes are counted as iterations times 64 MiB, the same as for Md5Digest, so the two
    // throughputs compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_Md5_64MB_Md5Digest(benchmark::State& state) {
    const std::string& bytes = input();
    for (auto _ : state) {
        // A new Md5Digest is made each iteration, so every digest starts from a fresh state.
        // update takes a uint32_t length, which holds 64 MiB.
        Md5Digest digest;
        digest.update(reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<uint32_t>(bytes.size()));
        digest.finalize();
        benchmark::DoNotOptimize(digest.digest());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Each of the 64 texts is 100 bytes: 90 copies of one character, then the index as ten zero-padded
// digits. md5Calls picks texts[i % 64 + 1], which cycles through indices 1 to 64.
const char kScript[] = R"(
local texts = {}
for i = 1, 64 do texts[i] = string.rep(string.char(64 + i % 26), 90) .. string.format("%010d", i) end
function md5Calls(count)
    local last
    for i = 1, count do last = md5(texts[i % 64 + 1]) end
    return last
end
)";

void BM_md5_FromLua_100B(benchmark::State& state) {
    lua_State* L = test_support::startScriptHost();
    lua_settop(L, 0);
    if (luaL_dostring(L, kScript) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    for (auto _ : state) {
        lua_getglobal(L, "md5Calls");
        lua_pushinteger(L, kLuaCallsPerIteration);
        // A failed call, or one whose result is not a string, ends the run with an error.
        if (lua_pcall(L, 1, 1, 0) != 0 || !lua_isstring(L, -1)) {
            state.SkipWithError("md5Calls failed");
            break;
        }
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLuaCallsPerIteration);
    state.SetLabel("items_per_second = md5 calls per second");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The check runs before any benchmark is registered. Its first call to input() builds the 64
    // MB outside the timed loops, and a mismatch returns 1 before any timing.
    if (md5OfString(input()) != test_support::opensslMd5Hex(input())) {
        std::fprintf(stderr, "Md5Digest and OpenSSL disagree on the benchmark input\n");
        return 1;
    }

    // OpenSSL first; its time per 64 MB becomes the reference of Md5Digest's ratio.
    bench_support::RatioReporter reporter("OpenSSL", "Md5Digest", "vs_openssl");
    benchmark::RegisterBenchmark("BM_Md5_64MB_OpenSSL", BM_Md5_64MB_OpenSSL)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Md5_64MB_Md5Digest", BM_Md5_64MB_Md5Digest)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_md5_FromLua_100B", BM_md5_FromLua_100B)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
