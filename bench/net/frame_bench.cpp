// The program's frame time while a 100 MB download (downFileAsync) and the unpacking of a 50 MB archive
// (unZipAsync) run in the background, against its idle frame time in the same run. Each frame is the
// program's own: the bridge's pump and the director's frame, with a scripted per-frame step standing
// in for game logic. Target: the 99th-percentile frame while busy stays within 1.2 times the idle one
// (the main thread never waits on a transfer or on the disk).
// Run: bench_net_frames (counters idle_p99_us, busy_p99_us and p99_ratio).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "NetBenchFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 6;
constexpr int kIdleFramesPerRound = 200;
constexpr auto kFramePace = std::chrono::milliseconds(2);  // a frame starts every 2 ms at most

double percentile99(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// Times one frame in microseconds, then waits for the next frame's start.
double timedFrame(net_bench::FrameHost& host) {
    const auto start = Clock::now();
    host.frame();
    const auto end = Clock::now();
    std::this_thread::sleep_until(start + kFramePace);
    return std::chrono::duration<double, std::micro>(end - start).count();
}

void BM_FrameTimeUnderTransfers(benchmark::State& state) {
    net_bench::FrameHost host;
    // The stand-in for game logic: a fixed amount of script work every frame.
    host.run(R"(
        frameWork = 0
        cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
          local sum = 0
          for i = 1, 20000 do sum = sum + (i % 7) end
          frameWork = frameWork + sum
        end, 0, false))");
    const std::string url = net_bench::fileServer().url("/files/big.bin");
    const std::string folder = net_bench::scratch() / "frames";

    for (auto _ : state) {
        // Several rounds, so that the 99th percentile rests on many frames of each kind; idle and busy
        // phases alternate, so that both see the same machine.
        std::vector<double> idle;
        std::vector<double> busy;
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kIdleFramesPerRound; ++i) idle.push_back(timedFrame(host));

            host.run(
                "downDone, unzipDone = nil, nil\n"
                "downFileAsync('" +
                url + "', 'frames.bin', '" + folder +
                "', function(code) "
                "if code ~= 1 then downDone = code end end)\n"
                "unZipAsync('" +
                net_bench::mixedArchive() + "', '" + folder +
                "/unpacked', function(ok) "
                "unzipDone = ok end)");
            const auto deadline = Clock::now() + std::chrono::seconds(300);
            for (int i = 0; i < 1000000 && Clock::now() < deadline; ++i) {
                busy.push_back(timedFrame(host));
                if (host.truth("downDone ~= nil and unzipDone ~= nil")) break;
            }
            if (!host.truth("downDone == 3 and unzipDone == 1")) break;
        }
        if (!host.truth("downDone == 3 and unzipDone == 1")) {
            state.SkipWithError("the background work failed");
            break;
        }
        const double idleP99 = percentile99(idle);
        const double busyP99 = percentile99(busy);
        state.counters["idle_p99_us"] = idleP99;
        state.counters["busy_p99_us"] = busyP99;
        state.counters["busy_frames"] = static_cast<double>(busy.size());
        state.counters["p99_ratio"] = idleP99 > 0 ? busyP99 / idleP99 : 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!net_bench::fileServerReady()) return 1;
    net_bench::mixedArchive();
    benchmark::RegisterBenchmark("BM_FrameTimeUnderTransfers", BM_FrameTimeUnderTransfers)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
