#pragma once

// Runs velmora-unzip-peak (UnzipPeak.cpp) as a child process and reads its line: the memory one
// unpacking takes, in a process of its own, for the tests and benchmarks that hold it to the archive's
// size. Header-only, POSIX only.
//
// The child inherits this process's environment, with ASAN_OPTIONS extended by quarantine_size_mb=0:
// AddressSanitizer otherwise keeps freed blocks in a quarantine of up to 256 MB, which would count as
// memory the unpacking holds. Every wait is bounded: a child still running at the deadline is killed.

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "RestrictedChild.h"

namespace test_support {

/// What one run of velmora-unzip-peak reported.
struct UnzipPeak {
    bool ran = false;    // it exited with code 0 before the deadline and printed its line
    int result = -1;     // unzipArchiveToFolder's answer: 1 or 0
    long startKb = -1;   // resident memory just before the unpacking
    long peakKb = -1;    // the high-water mark right after it
    std::string output;  // what it wrote to its standard output and error

    /// The most the unpacking added to the process's memory, in bytes.
    long long grownBytes() const { return (peakKb - startKb) * 1024LL; }
};

/// Runs the program `helper` (velmora-unzip-peak's path) on `archive` and `dest`, waiting at most
/// `seconds`.
inline UnzipPeak measureUnzipPeak(const std::string& helper, const std::string& archive,
                                  const std::string& dest, double seconds) {
    UnzipPeak peak;
    SpawnedChild child;
    if (!spawnChild({helper, archive, dest}, environmentWith({"ASAN_OPTIONS=quarantine_size_mb=0"}), &child,
                    &peak.output)) {
        return peak;
    }

    int status = 0;
    if (!awaitChild(child.pid, child.output, seconds, &peak.output, &status)) {
        peak.output += "\n(killed at the deadline of " + std::to_string(seconds) + " s)";
        return peak;
    }
    const size_t line = peak.output.find("result=");
    peak.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0 && line != std::string::npos &&
               std::sscanf(peak.output.c_str() + line, "result=%d start_kb=%ld peak_kb=%ld", &peak.result,
                           &peak.startKb, &peak.peakKb) == 3;
    return peak;
}

}  // namespace test_support
