/*
 * Advises the kernel to back large buffers with huge pages, before they are first touched.
 */
#include "Platform/MemoryAdvice.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform::memory {

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

} // namespace

void adviseHugePages(void* address, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<uintptr_t>(address);
    // Start rounds up and end down: 6 MiB from address 3 MiB gives 4 to 8 MiB.
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (address && end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)address;
    (void)bytes;
#endif
}

std::vector<uint8_t> zeroedBuffer(size_t bytes)
{
    std::vector<uint8_t> buffer;
    buffer.reserve(bytes);
    adviseHugePages(buffer.data(), bytes);
    // Zeroing touches the pages, so it must follow the advice; the reserved capacity prevents a
    // move.
    buffer.resize(bytes);
    return buffer;
}

} // namespace platform::memory
