// Timestamps of long jobs (the movie export), for finding where their time
// goes: with ANIMORA_TIMING_TRACE set in the environment, each span writes
// one line to stderr when it ends,
//   timing <thread> <what> <number> <start µs> <length µs>
// with the start on the monotonic clock (as `perf record -k CLOCK_MONOTONIC`
// stamps its samples). Unset, a span reads one flag and measures nothing.
#pragma once

#include <chrono>

namespace platform::timing {

// Whether ANIMORA_TIMING_TRACE is set (read once, at the first call).
bool traceOn();

class Span {
public:
    Span(const char* what, int number) : mWhat(what), mNumber(number)
    {
        if (traceOn())
            mStart = std::chrono::steady_clock::now();
    }
    ~Span()
    {
        if (mStart != std::chrono::steady_clock::time_point())
            write(mWhat, mNumber, mStart, std::chrono::steady_clock::now());
    }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

    static void write(const char* what, int number, std::chrono::steady_clock::time_point start,
                      std::chrono::steady_clock::time_point end);

private:
    const char* mWhat;
    int mNumber;
    std::chrono::steady_clock::time_point mStart{};
};

} // namespace platform::timing
