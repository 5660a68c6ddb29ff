#pragma once

// RatioReporter: a console reporter for benchmarks whose target is a ratio against a reference
// measured in the same run. The reference benchmark must run first; every later run whose name
// contains `subject` gets a counter `counterName` = its real time / the reference's real time.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace bench_support {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string reference, std::string subject, std::string counterName)
        : ConsoleReporter(OO_Tabular),
          reference_(std::move(reference)),
          subject_(std::move(subject)),
          counterName_(std::move(counterName)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (Run run : runs) {
            const double seconds = run.GetAdjustedRealTime();
            const std::string name = run.benchmark_name();
            if (name.find(reference_) != std::string::npos) referenceSeconds_ = seconds;
            if (name.find(subject_) != std::string::npos && referenceSeconds_ > 0) {
                run.counters[counterName_] = benchmark::Counter(seconds / referenceSeconds_);
            }
            ConsoleReporter::ReportRuns({run});
        }
    }

private:
    std::string reference_;
    std::string subject_;
    std::string counterName_;
    double referenceSeconds_ = 0;  // the reference's real time per iteration, once it has run
};

}  // namespace bench_support
