#include "platform/FreeMemory.h"

#include <malloc.h>

void KeepFreeMemoryLow()
{
    // Fixed, where the allocator would raise both thresholds with the largest block freed so
    // far, and no padding on top of what a heap grows by. Blocks from 512 KiB on are mapped on
    // their own and given back whole when freed; a heap gives back its free end beyond 1 MiB.
    // Both stay above what a copy takes and gives back for every file (the buffers of a
    // compressed or encrypted copy, up to 256 KiB, and zlib's own): mapping those afresh, or
    // trimming the heap after each, would cost more than the copy of a small file.
    (void)mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    (void)mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    (void)mallopt(M_TOP_PAD, 0);
}

void ReturnFreeMemory()
{
    // Every heap of the process, not only the calling thread's; whole free pages inside a heap
    // are given back too, not only its free end.
    (void)malloc_trim(0);
}
