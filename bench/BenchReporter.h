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

#include <cstdio>
#include <cstdlib>

namespace benchfigures {

// The machine's load averages, to print beside a figure: a figure taken
// on a busy machine says less than one taken on a quiet one.
inline std::string machineLoadText()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "load unknown";
    char text[64];
    std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

} // namespace benchfigures
