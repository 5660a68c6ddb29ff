// Downloading 100 MB from the loopback HTTP server with the script function downFileAsync (the
// program's script host and bridge, frames pumped until the final report) against `curl -s -o` of the
// same URL, in the same run. Target: at most 1.2 times curl.
// Run: bench_net_download (the ratio is the "vs_curl" counter).

#include <benchmark/benchmark.h>

#include "NetBenchFixtures.h"
#include "support/RatioReporter.h"

namespace {

std::string bigUrl() {
    return net_bench::fileServer().url("/files/big.bin");
}

void BM_CurlCommand(benchmark::State& state) {
    const std::string out = net_bench::scratch() / "curl.bin";
    for (auto _ : state) {
        if (test_support::runCommand("curl -s -o '" + out + "' '" + bigUrl() + "'") != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
}

void BM_DownFileAsync(benchmark::State& state) {
    static net_bench::FrameHost* host = new net_bench::FrameHost();
    host->run("function onBenchDownload(code, value) if code ~= 1 then benchResult = code end end");
    const std::string start = "benchResult = nil\ndownFileAsync('" + bigUrl() + "', 'program.bin', '" +
                              net_bench::scratch().path() + "', onBenchDownload)";
    for (auto _ : state) {
        if (!host->run(start) || !host->framesUntil("benchResult ~= nil", 120) ||
            !host->truth("benchResult == 3")) {
            state.SkipWithError("the download failed");
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!net_bench::fileServerReady()) return 1;
    bench_support::RatioReporter reporter("CurlCommand", "DownFileAsync", "vs_curl");
    benchmark::RegisterBenchmark("BM_CurlCommand", BM_CurlCommand)->Unit(benchmark::kMillisecond)->MinTime(3);
    benchmark::RegisterBenchmark("BM_DownFileAsync", BM_DownFileAsync)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
