// The memory of report lines: blocks of up to 512 bytes are kept on per-thread free lists by
// size class (16 bytes apart) and handed out again, so that the lines a report makes for every
// detail record and frees once their page is written cost no allocation after the first pages.
// Larger blocks come from the system allocator (and every block under the address sanitizer).
// The lists of a thread are freed when it ends.
// Nothing is shared between threads: a report belongs to the thread that drives its invocation.
#pragma once

#include <cstddef>

// A block of at least size bytes (zeroed when zero is set).
void* vhrptpool_alloc(size_t size, bool zero);
// Gives back a block of the size it was asked for; null is ignored.
void vhrptpool_free(void* block, size_t size);
