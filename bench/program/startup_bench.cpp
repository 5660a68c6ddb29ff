// Start-up time of the real program, from process start to its first frame:
//   Demo            velmora without arguments: the demo project beside the program (window, Lua engine,
//                   native API, the demo's scene, pictures and connection attempt)
//   MinimalProject  reference in the same run: velmora on a packed project whose main script only
//                   reports its first frame (window, Lua engine and native API, nothing else)
// Both times end when the program prints "demo: first frame" (the scripts print it from their first
// scheduled frame); the program then ends by itself. The "vs_minimal" counter of the demo case is the
// ratio of the two. Run: xvfb-run -a bench_program_startup (a display is needed; without one the cases
// are skipped).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "Packer.h"
#include "ProgramProcess.h"
#include "TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
using program_test::ProgramProcess;

constexpr const char* kFirstFrame = "demo: first frame";
constexpr double kTimeoutSeconds = 30.0;

const char kMinimalMain[] = R"(
    local scheduler = cc.Director:getInstance():getScheduler()
    local entry
    entry = scheduler:scheduleScriptFunc(function()
      print("demo: first frame")
      scheduler:unscheduleScriptEntry(entry)
      cc.Director:getInstance():endToLua()
    end, 0, false)
)";

double g_minimalSeconds = 0.0;  // last mean of the reference, for the ratio

// The minimal project in a temporary folder, removed at exit.
struct MinimalProject {
    test_support::TempFolder folder{"velmora-bench"};
    bool ok = false;
    MinimalProject() {
        const std::string plain = folder.write("plain-main.lua", kMinimalMain);
        std::filesystem::create_directories(folder / "w");
        ok = velmora::packPath(plain, folder / "base/src/main.lua").ok;
        std::filesystem::remove(plain);
    }
};

// Seconds from start to the first-frame line; negative when it did not come.
double timeToFirstFrame(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& env, const std::string& logPath) {
    const Clock::time_point start = Clock::now();
    ProgramProcess process(VELMORA_BINARY, arguments, env, logPath);
    if (!process.started()) return -1.0;
    const Clock::time_point deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kTimeoutSeconds));
    double seconds = -1.0;
    for (int round = 0; round < 1000000 && Clock::now() < deadline; ++round) {
        if (process.output().find(kFirstFrame) != std::string::npos) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        if (!process.running()) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (!process.waitForExit(program_test::Seconds(kTimeoutSeconds))) process.kill();
    return seconds;
}

void runCase(benchmark::State& state, const std::vector<std::string>& arguments,
             const std::map<std::string, std::string>& env, const std::string& logPath, double* mean) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (run under xvfb-run -a)");
        return;
    }
    double total = 0.0;
    int runs = 0;
    for (auto _ : state) {
        const double seconds = timeToFirstFrame(arguments, env, logPath);
        if (seconds < 0) {
            state.SkipWithError("the program did not reach its first frame");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
    }
    if (runs > 0 && mean != nullptr) *mean = total / runs;
}

void Minimal(benchmark::State& state) {
    MinimalProject project;
    if (!project.ok) {
        state.SkipWithError("cannot pack the minimal project");
        return;
    }
    const std::string& dir = project.folder.path();
    runCase(state, {"-workdir", dir, "-writable-path", dir + "/w", "-resolution", "640x360"}, {},
            dir + "/velmora.log", &g_minimalSeconds);
}

void Demo(benchmark::State& state) {
    const std::string log = (std::filesystem::temp_directory_path() / "velmora-bench-demo.log").string();
    // The demo tries its server on port 1 of 127.0.0.1 (nothing listens there) and ends after one frame.
    double mean = 0.0;
    runCase(state, {}, {{"VELMORA_DEMO_FRAMES", "1"}, {"VELMORA_DEMO_PORT", "1"}}, log, &mean);
    std::filesystem::remove(log);
    if (g_minimalSeconds > 0.0 && mean > 0.0) state.counters["vs_minimal"] = mean / g_minimalSeconds;
}

}  // namespace

BENCHMARK(Minimal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Demo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
