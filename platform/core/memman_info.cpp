// The memory manager's figures: the swap file and the page counts that
// /proc/meminfo really gives. The 386 linear-space fields have no honest
// counterpart and stay 0.
#include <unistd.h>

#include <cstring>

#include "platform/core/internal.h"
#include "platform/core/test_hooks.h"
#include "platform/toolhelp.h"

namespace {

// Pages of 64 KiB do not fit the 16-bit field; counting in 4 KiB units
// instead keeps pages x page size equal to the real byte figures.
uint16_t pageSizeUnit() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 && size <= 0xFFFF ? static_cast<uint16_t>(size) : 4096;
}

DWORD pagesOf(uint64_t kb, uint16_t pageSize) {
    const uint64_t pages = kb / pageSize * 1024 + kb % pageSize * 1024 / pageSize;
    return pages > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(pages);
}

}  // namespace

BOOL MemManInfo(MEMMANINFO* info) {
    if (!info || info->dwSize != sizeof(MEMMANINFO)) return FALSE;
    if (const plat::MemManFigures* set = plat::memManOverride()) {
        if (!set->ok) return FALSE;
        std::memset(reinterpret_cast<char*>(info) + sizeof info->dwSize, 0,
                    sizeof *info - sizeof info->dwSize);
        info->dwSwapFilePages = set->swapFilePages;
        info->wPageSize = set->pageSize;
        return TRUE;
    }
    const std::string* meminfo = plat::sharedMeminfo();
    uint64_t swapTotal = 0, memTotal = 0, memFree = 0;
    if (!meminfo || !plat::meminfoKb(*meminfo, "SwapTotal", &swapTotal)) return FALSE;
    const uint16_t pageSize = pageSizeUnit();
    std::memset(reinterpret_cast<char*>(info) + sizeof info->dwSize, 0,
                sizeof *info - sizeof info->dwSize);
    info->dwSwapFilePages = pagesOf(swapTotal, pageSize);
    info->wPageSize = pageSize;
    if (plat::meminfoKb(*meminfo, "MemTotal", &memTotal))
        info->dwTotalPages = pagesOf(memTotal, pageSize);
    if (plat::meminfoKb(*meminfo, "MemFree", &memFree))
        info->dwFreePages = pagesOf(memFree, pageSize);
    return TRUE;
}
