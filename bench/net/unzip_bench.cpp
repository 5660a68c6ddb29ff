// Unpacking with unzipArchiveToFolder against `unzip -o -q` of the same archive into another folder,
// in the same run, for two archives: 50 MB of mixed entries (target: at most 1.2 times the unzip
// command) and 70,000 small files in a zip64 archive with a comment (target: at most 1.2 times).
// And unpacking archives of 65,535 empty entries whose names collide in libzip's name table (one hash,
// or one hash in its low 17 bits) against the same archive with ordinary names (target: at most 1.5
// times).
// Run: bench_net_unzip (the ratio is the "vs_unzip" counter of each BM_UnzipArchive row, against the
// BM_UnzipCommand row of the same archive just before it, and the "vs_plain_names" counter of each
// BM_UnzipHashedNames row, against BM_UnzipPlainNames).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "NetBenchFixtures.h"
#include "UnZipAsset.h"
#include "support/RatioReporter.h"

namespace {

void unzipCommand(benchmark::State& state, const std::string& zip, const std::string& dest) {
    for (auto _ : state) {
        if (test_support::runCommand("unzip -o -q '" + zip + "' -d '" + dest + "'") != 0) {
            state.SkipWithError("unzip failed");
            break;
        }
    }
}

void unzipArchive(benchmark::State& state, const std::string& zip, const std::string& dest) {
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
    // Made before anything is timed.
    const std::string mixed = net_bench::mixedArchive();
    const std::string many = net_bench::manyEntryArchive();
    const std::string scratch = net_bench::scratch().path();
    bench_support::RatioReporter reporter("UnzipCommand", "UnzipArchive", "vs_unzip");
    for (const auto& [label, zip] : {std::pair<std::string, std::string>{"mixed_50MB", mixed},
                                     std::pair<std::string, std::string>{"files_70000", many}}) {
        benchmark::RegisterBenchmark(("BM_UnzipCommand/" + label).c_str(), unzipCommand, zip,
                                     scratch + "/by-command-" + label)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_UnzipArchive/" + label).c_str(), unzipArchive, zip,
                                     scratch + "/by-program-" + label)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3)
            ->UseRealTime();
    }
    reporter.addRatio("UnzipPlainNames", "UnzipHashedNames", "vs_plain_names");
    for (const std::string form : {"plain", "equal", "low17"}) {
        const std::string label = (form == "plain" ? "BM_UnzipPlainNames/" : "BM_UnzipHashedNames/") + form;
        benchmark::RegisterBenchmark(label.c_str(), unzipArchive, net_bench::hashedNameArchive(form),
                                     scratch + "/names-" + form)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
