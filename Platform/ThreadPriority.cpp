#include "Platform/ThreadPriority.h"

#include <algorithm>
#include <cerrno>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// On Linux the nice level belongs to the thread (its task id), not to the
// whole process.
id_t thisTask() { return id_t(::syscall(SYS_gettid)); }

} // namespace

int thisThreadNiceLevel()
{
    errno = 0;
    const int level = ::getpriority(PRIO_PROCESS, thisTask());
    return errno == 0 ? level : 0;
}

bool lowerThisThreadPriority(int steps)
{
    if (steps <= 0)
        return true;
    constexpr int kLowest = 19;
    const int level = std::min(kLowest, thisThreadNiceLevel() + steps);
    return ::setpriority(PRIO_PROCESS, thisTask(), level) == 0;
}

bool runThisThreadAsBatchWork()
{
#ifdef SCHED_BATCH
    // The nice level is kept across the change of policy.
    const sched_param param{};
    return ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param) == 0;
#else
    return false;
#endif
}

bool thisThreadRunsAsBatchWork()
{
#ifdef SCHED_BATCH
    int policy = 0;
    sched_param param{};
    return ::pthread_getschedparam(::pthread_self(), &policy, &param) == 0 && policy == SCHED_BATCH;
#else
    return false;
#endif
}

} // namespace platform
