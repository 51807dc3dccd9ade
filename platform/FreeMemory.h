#pragma once

// How the process keeps the memory it frees. The allocator keeps freed blocks for reuse, in the
// heap of the thread that made them, and grows the point above which it maps large blocks on
// their own: after a burst of work on other threads (the scan's listings, made by the listing
// workers and freed by the scan) those blocks would stay counted against the process for the
// rest of a run, on top of the pairs it keeps.

// Sets the allocator so that the free end of every heap goes back to the host once it passes
// a fixed size (no padding kept beyond it), and large blocks are always mapped on their own,
// given back whole when freed. Called once at start-up, before threads are made.
void KeepFreeMemoryLow();
// Hands what the process has freed back to the host now: whole free pages of every heap.
void ReturnFreeMemory();
