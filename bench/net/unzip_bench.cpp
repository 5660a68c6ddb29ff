// Unpacking with unzipArchiveToFolder against `unzip -o -q` of the same archive into another folder,
// in the same run, for four archives: 50 MB of mixed entries, 70,000 small files in a zip64 archive
// with a comment, 65,535 empty entries and 1,000,000 empty entries (target for each: at most 1.0 times
// the unzip command).
// And unpacking archives of 65,535 empty entries whose names collide in libzip's name table (one hash,
// or one hash in its low 17 bits) against the same archive with ordinary names (target: at most 1.5
// times).
// And the peak memory of one unpacking, in a process of its own (velmora-unzip-peak), of 20 MB that are
// nearly all directory records of 16,383 empty extra fields each, against an ordinary archive of the
// same size (target: peak memory at most the ordinary archive's plus 64 MB).
// Run: bench_net_unzip (the ratio is the "vs_unzip" counter of each BM_UnzipArchive row, against the
// BM_UnzipCommand row of the same archive just before it, and the "vs_plain_names" counter of each
// BM_UnzipHashedNames row, against BM_UnzipPlainNames). The memory rows report "peak_MB", what the
// unpacking added to its process (MB of 2^20 bytes); BM_UnzipPeak/extra_fields also reports
// "over_ordinary_MB" (the target is on it) and "vs_ordinary", the ratio of the two peaks, against
// BM_UnzipPeak/ordinary. The rows of 1,000,000 entries run once each, and take minutes: by hand, e.g.
// --benchmark_filter=empty_1000000; --benchmark_filter=Peak runs the memory rows alone.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "NetBenchFixtures.h"
#include "UnZipAsset.h"
#include "UnzipPeakRun.h"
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

// Registers the unzip command's row and then the program's on the archive that `archive` gives (made,
// when it is first asked for, before either row is timed), named by `label`: the pair whose ratio is
// "vs_unzip". Rows that take minutes run `once`, the others for at least 3 seconds.
void againstUnzip(const std::string& label, bool once, const std::function<std::string()>& archive) {
    for (const bool command : {true, false}) {
        const std::string dest = net_bench::scratch() / ((command ? "by-command-" : "by-program-") + label);
        benchmark::internal::Benchmark* row = benchmark::RegisterBenchmark(
            ((command ? "BM_UnzipCommand/" : "BM_UnzipArchive/") + label).c_str(),
            [archive, dest, command](benchmark::State& state) {
                const std::string zip = archive();
                command ? unzipCommand(state, zip, dest) : unzipArchive(state, zip, dest);
            });
        row->Unit(benchmark::kMillisecond)->UseRealTime();
        if (once) {
            row->Iterations(1);
        } else {
            row->MinTime(3);
        }
    }
}

// The memory one unpacking of `zip` into `dest` added to its process, in MB; below 0 (with the
// benchmark's error set) when the unpacking did not run or failed.
double unzipPeakMB(benchmark::State& state, const std::string& zip, const std::string& dest) {
    const test_support::UnzipPeak peak = test_support::measureUnzipPeak(VELMORA_UNZIP_PEAK, zip, dest, 600);
    if (!peak.ran || peak.result != 1) {
        state.SkipWithError(("the unpacking failed: " + peak.output).c_str());
        return -1;
    }
    return static_cast<double>(peak.grownBytes()) / (1 << 20);
}

// The ordinary archive's peak, by BM_UnzipPeak/ordinary (or by the extra-field row when it runs alone).
double ordinaryPeakMB = -1;

void unzipPeak(benchmark::State& state, bool extraFields) {
    const std::string& zip = extraFields ? net_bench::extraFieldArchive() : net_bench::ordinaryArchive();
    const std::string dest = net_bench::scratch() / (extraFields ? "peak-extra-fields" : "peak-ordinary");
    if (extraFields && ordinaryPeakMB < 0) {
        ordinaryPeakMB =
            unzipPeakMB(state, net_bench::ordinaryArchive(), net_bench::scratch() / "peak-ordinary");
    }
    double peakMB = -1;
    for (auto _ : state) {
        peakMB = unzipPeakMB(state, zip, dest);
        if (peakMB < 0) break;
    }
    if (peakMB < 0) return;
    state.counters["peak_MB"] = peakMB;
    if (!extraFields) {
        ordinaryPeakMB = peakMB;
    } else if (ordinaryPeakMB > 0) {
        state.counters["over_ordinary_MB"] = peakMB - ordinaryPeakMB;
        state.counters["vs_ordinary"] = peakMB / ordinaryPeakMB;
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Made before anything is timed.
    const std::string mixed = net_bench::mixedArchive();
    const std::string many = net_bench::manyEntryArchive();
    const std::string plainNames = net_bench::hashedNameArchive("plain");
    const std::string scratch = net_bench::scratch().path();
    bench_support::RatioReporter reporter("UnzipCommand", "UnzipArchive", "vs_unzip");
    againstUnzip("mixed_50MB", false, [mixed] { return mixed; });
    againstUnzip("files_70000", false, [many] { return many; });
    againstUnzip("empty_65535", false, [plainNames] { return plainNames; });
    againstUnzip("empty_1000000", true, net_bench::emptyEntryArchive);
    reporter.addRatio("UnzipPlainNames", "UnzipHashedNames", "vs_plain_names");
    for (const std::string form : {"plain", "equal", "low17"}) {
        const std::string label = (form == "plain" ? "BM_UnzipPlainNames/" : "BM_UnzipHashedNames/") + form;
        benchmark::RegisterBenchmark(label.c_str(), unzipArchive,
                                     form == "plain" ? plainNames : net_bench::hashedNameArchive(form),
                                     scratch + "/names-" + form)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3)
            ->UseRealTime();
    }
    for (const bool extraFields : {false, true}) {
        benchmark::RegisterBenchmark(extraFields ? "BM_UnzipPeak/extra_fields" : "BM_UnzipPeak/ordinary",
                                     unzipPeak, extraFields)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The archives and the unpacked files (millions of them after the rows of 1,000,000 entries).
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
