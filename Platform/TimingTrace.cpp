/*
 * Decides once per process whether tracing is on and prints finished spans to stderr.
 */
#include "Platform/TimingTrace.h"

#include <cstdio>
#include <cstdlib>

#include <sys/syscall.h>
#include <unistd.h>

namespace platform::timing {

bool traceOn()
{
    // An empty value counts as off. Later changes to the environment have no effect.
    static const bool on = [] {
        const char* value = std::getenv("ANIMORA_TIMING_TRACE");
        return value && *value;
    }();
    return on;
}

void Span::write(const char* what, int number, std::chrono::steady_clock::time_point start,
                 std::chrono::steady_clock::time_point end)
{
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    // A span from 2 s to 2.0015 s on the clock prints 2000000 and 1500.
    const long long at = duration_cast<microseconds>(start.time_since_epoch()).count();
    const long long length = duration_cast<microseconds>(end - start).count();
    std::fprintf(stderr, "timing %ld %s %d %lld %lld\n", long(syscall(SYS_gettid)), what, number, at, length);
}

} // namespace platform::timing
