// A console reporter that also keeps each benchmark's mean time per
// iteration, in the benchmark's unit, so a program can print ratios and
// worst figures after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchfigures {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };
    explicit CollectingReporter(Clock clock)
        : mClock(clock)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                // The name without its options ("/min_warmup_time:...").
                const std::string name = run.benchmark_name();
                times[name.substr(0, name.find('/'))] =
                    mClock == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;

private:
    Clock mClock;
};

} // namespace benchfigures
