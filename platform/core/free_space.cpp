// Free global memory: what can still be had without killing anything,
// the available RAM plus the free swap.
#include "platform/core/internal.h"
#include "platform/core/test_hooks.h"
#include "platform/kernel.h"

namespace {

// Saturates instead of wrapping: a nonsense figure must not read as little.
uint64_t kbToBytes(uint64_t kb) { return kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024; }

}  // namespace

// 0 when /proc/meminfo or its MemAvailable line cannot be read: no figure
// is better shown as none than as an invented one. A missing SwapFree
// line counts as no swap.
uint64_t GetFreeSpace(UINT) {
    if (const uint64_t* set = plat::freeSpaceOverride()) return *set;
    const std::string* meminfo = plat::sharedMeminfo();
    uint64_t available = 0;
    if (!meminfo || !plat::meminfoKb(*meminfo, "MemAvailable", &available)) return 0;
    uint64_t swapFree = 0;
    if (!plat::meminfoKb(*meminfo, "SwapFree", &swapFree)) swapFree = 0;
    const uint64_t bytes = kbToBytes(available);
    const uint64_t swapBytes = kbToBytes(swapFree);
    return bytes > UINT64_MAX - swapBytes ? UINT64_MAX : bytes + swapBytes;
}
