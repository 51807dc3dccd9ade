#include "platform/FreeMemory.h"

#include <malloc.h>

void KeepFreeMemoryLow()
{
    // The allocator's own default threshold, held fixed instead of growing with the largest
    // block freed so far; no padding on top of what a heap grows by.
    constexpr int threshold = 128 * 1024;
    (void)mallopt(M_TRIM_THRESHOLD, threshold);
    (void)mallopt(M_MMAP_THRESHOLD, threshold);
    (void)mallopt(M_TOP_PAD, 0);
}

void ReturnFreeMemory()
{
    // Every heap of the process, not only the calling thread's; whole free pages inside a heap
    // are given back too, not only its free end.
    (void)malloc_trim(0);
}
