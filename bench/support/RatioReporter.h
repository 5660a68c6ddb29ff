#pragma once

// RatioReporter: a console reporter for benchmarks whose target is a ratio against a reference
// measured in the same run. The reference benchmark must run first; every later run whose name
// contains `subject` gets a counter `counterName` = its real time / the reference's real time.
// A benchmark program with several such targets adds a rule for each of the others.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace bench_support {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string reference, std::string subject, std::string counterName)
        : ConsoleReporter(OO_Tabular) {
        addRatio(std::move(reference), std::move(subject), std::move(counterName));
    }

    /// One more target: runs whose name contains `subject` against the last run whose name contains
    /// `reference`.
    void addRatio(std::string reference, std::string subject, std::string counterName) {
        rules_.push_back({std::move(reference), std::move(subject), std::move(counterName), 0});
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (Run run : runs) {
            const double seconds = run.GetAdjustedRealTime();
            const std::string name = run.benchmark_name();
            for (Rule& rule : rules_) {
                if (name.find(rule.reference) != std::string::npos) rule.referenceSeconds = seconds;
                if (name.find(rule.subject) != std::string::npos && rule.referenceSeconds > 0) {
                    run.counters[rule.counterName] = benchmark::Counter(seconds / rule.referenceSeconds);
                }
            }
            ConsoleReporter::ReportRuns({run});
        }
    }

private:
    struct Rule {
        std::string reference;
        std::string subject;
        std::string counterName;
        double referenceSeconds;  // the reference's real time per iteration, once it has run
    };
    std::vector<Rule> rules_;
};

}  // namespace bench_support
