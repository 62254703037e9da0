// A console reporter that also keeps each benchmark's mean time per
// iteration, in the benchmark's unit, so a program can print ratios and
// worst figures after the run.
#pragma once

#include "bench/BenchOptions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace benchfigures {

// The median of a set of figures; 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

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
            // The name without its options ("/min_warmup_time:...").
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            if (run.error_occurred)
                errors[name] = name + ": " + run.error_message;
            // Only measured runs: with --benchmark_repetitions the mean,
            // median, deviation and variation come after them under the
            // same name and would take their place.
            else if (run.iterations > 0 && run.run_type == Run::RT_Iteration)
                times[name] = mClock == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> times;
    // Why a benchmark reported no time, by name.
    std::map<std::string, std::string> errors;

private:
    Clock mClock;
};

// Keeps every repetition's CPU and wall time (and counters) of each
// benchmark, so that a program run with --benchmark_repetitions and random
// interleaving can print ratios of medians (one slow repetition on a
// shared machine moves a median little). A benchmark is named with its
// arguments ("BM_ScrollPage/2000") but without its options
// ("/min_warmup_time:0.5", "/process_time", "/real_time", "/manual_time").
class MedianCpuReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration) {
                const std::string name = withoutOptions(run.benchmark_name());
                mTimes[name].push_back(run.GetAdjustedCPUTime());
                mRealTimes[name].push_back(run.GetAdjustedRealTime());
                for (const auto& [counter, value] : run.counters)
                    mCounters[name][counter].push_back(value.value);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of the benchmark's repetitions; 0 when it did not run.
    double median(const std::string& name) const { return medianOf(mTimes, name); }
    double medianReal(const std::string& name) const { return medianOf(mRealTimes, name); }
    // The largest value of a counter over the repetitions; 0 when none.
    double maxCounter(const std::string& name, const std::string& counter) const
    {
        const auto it = mCounters.find(name);
        if (it == mCounters.end())
            return 0.0;
        const auto c = it->second.find(counter);
        return c == it->second.end() || c->second.empty() ? 0.0 : *std::max_element(c->second.begin(), c->second.end());
    }

private:
    using Times = std::map<std::string, std::vector<double>>;
    static std::string withoutOptions(const std::string& name)
    {
        std::string out;
        size_t from = 0;
        while (from <= name.size()) {
            const size_t to = std::min(name.find('/', from), name.size());
            const std::string part = name.substr(from, to - from);
            if (part.find(':') == std::string::npos && part != "process_time" && part != "real_time" &&
                part != "manual_time")
                out += (out.empty() ? "" : "/") + part;
            from = to + 1;
        }
        return out;
    }
    static double medianOf(const Times& times, const std::string& name)
    {
        const auto it = times.find(name);
        return it == times.end() ? 0.0 : benchfigures::median(it->second);
    }
    Times mTimes;
    Times mRealTimes;
    std::map<std::string, Times> mCounters;
};

} // namespace benchfigures

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchfigures {

// The machine's load averages, to print beside a figure: a figure taken
// on a busy machine says less than one taken on a quiet one.
// User plus system CPU seconds of a process and all its threads so far,
// from /proc; -1 when they cannot be read.
inline double processCpuSeconds(long long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", pid);
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return -1;
    char line[1024];
    const size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = '\0';
    // The command name may hold spaces and parentheses; the fields after
    // its last ')' are fixed: state, then utime and stime the 12th and 13th.
    const char* p = std::strrchr(line, ')');
    if (!p)
        return -1;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline std::string machineLoadText()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "load unknown";
    char text[64];
    std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// The arguments with `repetitions` repetitions, interleaved at random,
// added unless the caller chose the repetitions: a program that prints
// ratios of medians needs more than one of each. The pointers are argv's
// and static strings.
inline std::vector<char*> withInterleavedRepetitions(int argc, char** argv, int repetitions)
{
    std::vector<char*> args(argv, argv + argc);
    bool chosen = false;
    for (int i = 1; i < argc; ++i)
        chosen = chosen || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!chosen) {
        static std::string count;
        count = "--benchmark_repetitions=" + std::to_string(repetitions);
        static char interleave[] = "--benchmark_enable_random_interleaving=true";
        args.push_back(count.data());
        args.push_back(interleave);
    }
    return args;
}

// The options of a program built on Google Benchmark: the library's own
// ("--benchmark_filter=...") are passed on to it, and read at once by the
// library on a copy, so that a wrong one is refused before anything is
// set up or measured.
inline benchoptions::Options& withGoogleBenchmark(benchoptions::Options& options)
{
    return options.passOn(
        "benchmark_",
        "Google Benchmark's own options are passed on to it: --benchmark_filter=REGEX,\n"
        "--benchmark_repetitions=N, --benchmark_min_time=SECONDS, --benchmark_format=console|json|csv,\n"
        "--benchmark_out=FILE, --benchmark_list_tests, and the others of its version.",
        [](std::vector<std::string>& arguments) {
            std::vector<char*> copy;
            for (std::string& a : arguments)
                copy.push_back(a.data());
            copy.push_back(nullptr);
            int count = int(arguments.size());
            benchmark::Initialize(&count, copy.data());
            return !benchmark::ReportUnrecognizedArguments(count, copy.data());
        });
}

} // namespace benchfigures
