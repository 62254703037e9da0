// Takes away, for this thread (and the threads it starts from now on), the
// capabilities that let a privileged process read or write any file: the
// tests may run as root, and a folder or file without permission must then
// be refused as it is for any user. Put back when it goes out of scope.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

class ScopedNoFileOverride {
public:
    ScopedNoFileOverride()
    {
        if (syscall(SYS_capget, &mHeader, mSaved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {mSaved[0], mSaved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        mActive = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~ScopedNoFileOverride()
    {
        if (mActive) {
            __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
            syscall(SYS_capset, &header, mSaved);
        }
    }
    ScopedNoFileOverride(const ScopedNoFileOverride&) = delete;
    ScopedNoFileOverride& operator=(const ScopedNoFileOverride&) = delete;

    // True when permissions now hold for this thread: the capabilities
    // were dropped, or the process never had them.
    bool active() const { return mActive || geteuid() != 0; }

private:
    __user_cap_header_struct mHeader = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct mSaved[2] = {};
    bool mActive = false;
};

} // namespace testsupport
