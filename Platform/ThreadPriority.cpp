#include "Platform/ThreadPriority.h"

#include <algorithm>
#include <cerrno>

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

} // namespace platform
