// A console reporter that also keeps each benchmark's mean time per
// iteration, in the benchmark's unit, so a program can print ratios and
// worst figures after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Keeps every repetition's CPU time of each benchmark, so that a program
// run with --benchmark_repetitions and random interleaving can print
// ratios of medians (one slow repetition on a shared machine moves a
// median little).
class MedianCpuReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration) {
                const std::string name = run.benchmark_name();
                mTimes[name.substr(0, name.find('/'))].push_back(run.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of the benchmark's repetitions; 0 when it did not run.
    double median(const std::string& name) const
    {
        const auto it = mTimes.find(name);
        if (it == mTimes.end() || it->second.empty())
            return 0.0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
    }

private:
    std::map<std::string, std::vector<double>> mTimes;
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
