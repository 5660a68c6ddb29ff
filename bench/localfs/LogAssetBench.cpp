// LogAsset writing 1000 timestamped records into one minute's file, where every record reads, extends
// and rewrites the whole file:
//   BM_LogRecord/record:N  one record handled when the file already holds N - 1 records: the script's
//                          call, the worker's start, and the file's read, parse and rewrite, until idle
//   BM_ScriptCall/record:N the script call log:logData(...) alone, at the same file sizes
// Each family's record:1 run is the reference of its ratio ("vs_record1"): the record's cost grows with
// the file, the script call's must not. Times are CPU times (the whole process's for a record, the
// calling thread's for a call), so that waiting for a busy machine's cores is not counted as the work.
// The worker's clock is pinned, so all records fall into one minute; the file is put back to N - 1
// records before each timed record.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <time.h>

#include "CalendarTime.h"
#include "LogAsset.h"
#include "LogFile.h"
#include "LuaChunks.h"
#include "TempFolder.h"
#include "TestScriptHost.h"
#include "support/RatioReporter.h"

namespace {

const char kRecord[] =
    "{\"event\":\"battle_end\",\"room\":1207,\"seat\":3,\"score\":[120,-40,35,0],\"ok\":true}";

std::tm pinnedClock() {
    return test_support::calendarTime(2026, 1, 2, 10, 30, 15);
}

const test_support::TempFolder& folder() {
    static const test_support::TempFolder instance("velmora-bench-log");
    return instance;
}

std::string logFilePath() {
    return folder() / "log/2026-01-02/10-30/data.log";
}

// The content of a file holding `count` records, as the writer itself makes it.
std::string fileWith(int count) {
    std::string content = "[]";
    for (int i = 0; i < count; ++i) {
        bool unusable = false;
        content = log_file::appendRecord(&content, kRecord, true, "2026/01/02 10:30:15", false, &unusable);
    }
    return content;
}

lua_State* scriptState() {
    static lua_State* const L = [] {
        lua_State* state = test_support::startScriptHost();
        const std::string setup = std::string("LOG = LogAsset:getInstance()\nLOG:init('") + folder().path() +
                                  "', true)\nfunction logOne() LOG:logData('" + kRecord + "', true) end\n";
        const std::string error = test_support::runChunk(state, setup, "=bench");
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        LogAsset::getInstance()->setLocalClock(pinnedClock);
        return state;
    }();
    return L;
}

double cpuSeconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Times one record per iteration, or only the script's call when `callOnly`.
void runRecords(benchmark::State& state, bool callOnly) {
    lua_State* L = scriptState();
    LogAsset* log = LogAsset::getInstance();
    const std::string before = fileWith(static_cast<int>(state.range(0)) - 1);
    for (auto _ : state) {
        test_support::writeFile(logFilePath(), before);
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        lua_getglobal(L, "logOne");
        lua_call(L, 0, 0);
        if (callOnly) state.SetIterationTime(cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart);
        if (!log->waitForIdle(10)) state.SkipWithError("the log writer did not finish");
        if (!callOnly) state.SetIterationTime(cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart);
    }
    if (test_support::readFile(logFilePath()) != fileWith(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the file does not hold the expected records");
    }
}

void BM_LogRecord(benchmark::State& state) {
    runRecords(state, false);
}
void BM_ScriptCall(benchmark::State& state) {
    runRecords(state, true);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Each family runs record:1 first; its time becomes the reference of the runs after it.
    bench_support::RatioReporter reporter("record:1/", "record:", "vs_record1");
    for (const auto& [name, function] :
         {std::make_pair("BM_LogRecord", BM_LogRecord), std::make_pair("BM_ScriptCall", BM_ScriptCall)}) {
        benchmark::RegisterBenchmark(name, function)
            ->ArgName("record")
            ->Arg(1)
            ->Arg(250)
            ->Arg(500)
            ->Arg(1000)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
