// Unpacking a 50 MB archive of mixed entries with unzipArchiveToFolder against `unzip -o -q` of the
// same archive into another folder, in the same run. Target: at most 1.2 times the unzip command.
// Run: bench_net_unzip (the ratio is the "vs_unzip" counter).

#include <benchmark/benchmark.h>

#include <cstdio>

#include "NetBenchFixtures.h"
#include "UnZipAsset.h"
#include "support/RatioReporter.h"

namespace {

void BM_UnzipCommand(benchmark::State& state) {
    const std::string zip = net_bench::mixedArchive();
    const std::string dest = net_bench::scratch() / "by-command";
    for (auto _ : state) {
        if (test_support::runCommand("unzip -o -q '" + zip + "' -d '" + dest + "'") != 0) {
            state.SkipWithError("unzip failed");
            break;
        }
    }
}

void BM_UnzipArchive(benchmark::State& state) {
    const std::string zip = net_bench::mixedArchive();
    const std::string dest = net_bench::scratch() / "by-program";
    test_support::runCommand("mkdir -p '" + dest + "'");
    for (auto _ : state) {
        if (!cocos2d::unzipArchiveToFolder(zip, dest)) {
            state.SkipWithError("unpacking failed");
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    net_bench::mixedArchive();  // made before anything is timed
    bench_support::RatioReporter reporter("UnzipCommand", "UnzipArchive", "vs_unzip");
    benchmark::RegisterBenchmark("BM_UnzipCommand", BM_UnzipCommand)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3);
    benchmark::RegisterBenchmark("BM_UnzipArchive", BM_UnzipArchive)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
