// Advice to the kernel on memory about to be written whole. A new page
// costs a fault on first touch, and on some virtual machines a fault costs
// microseconds: tens of megabytes of frame buffers then take a noticeable
// part of a second to bring in page by page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::memory {

// Asks for huge pages over the whole 2 MiB pages within the range, so
// that first touches fault once per 2 MiB. Harmless where the system
// has no such pages or declines.
void adviseHugePages(void* address, size_t bytes);

// `bytes` zero bytes, made under that advice (std::bad_alloc when short
// of memory).
std::vector<uint8_t> zeroedBuffer(size_t bytes);

} // namespace platform::memory
