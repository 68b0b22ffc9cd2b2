// The tool-help library: the memory manager's figures.
#pragma once

#include "platform/types.h"

#pragma pack(push, 1)
struct MEMMANINFO {
    DWORD dwSize;  // set to sizeof(MEMMANINFO), 42, before the call
    DWORD dwLargestFreeBlock;
    DWORD dwMaxPagesAvailable;
    DWORD dwMaxPagesLockable;
    DWORD dwTotalLinearSpace;
    DWORD dwTotalUnlockedPages;
    DWORD dwFreePages;
    DWORD dwTotalPages;
    DWORD dwFreeLinearSpace;
    DWORD dwSwapFilePages;  // byte 36
    WORD wPageSize;         // byte 40
};
#pragma pack(pop)
static_assert(sizeof(MEMMANINFO) == 42, "the record is 42 bytes");

// FALSE, with the record untouched beyond dwSize, when the figures cannot be read.
BOOL MemManInfo(MEMMANINFO* info);
