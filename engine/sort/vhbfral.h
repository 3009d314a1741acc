// The sort core's buffer allocator: large blocks with a single fall-back to a minimum size.
//
// Every buffer of the memory plans (input, output and merge buffers, memory loads, pointer
// tables) comes from the invocation's large-block area through vhbfral, so a failed allocation
// can be retried smaller instead of ending the run.
#pragma once

#include <cstdint>

// Message 84 (NOMEM): "there is insufficient memory available ... (%d in %.*s)".
constexpr int kMsgNoMemory = 84;

// Allocates size bytes; when that fails, once tries minimum bytes (not when TLV_NO_MIN_BUF_SIZE
// is set). Internal-error and stop messages (20, 77) pass on; any other failure is swallowed.
// Returns 42 with *buffer and *obtained set, or 84 with *buffer null and *obtained 0. The memory
// kind is accepted for the callers' plans; every kind allocates the same way.
int vhbfral(int64_t size, int64_t minimum, int kind, void** buffer, int64_t* obtained);

// As vhbfral, but raises message 84 with the inserts 1 and "VHBFRAL" at severity 1024.
void vh_allocate_buffer(int64_t size, int64_t minimum, int kind, void** buffer,
                        int64_t* obtained);

// Asks for large pages over the whole pages of [start, start + bytes): a memory load is filled
// once and then read in key order, so large pages spare it a fault per page and most
// address-translation misses. Only a hint; the memory works the same without. Where a fault
// in an advised area would wait for the kernel to compact memory, only the leading part that the
// free large blocks cover is advised (see vh_large_page_room, the kernel's lists read once per
// call).
void vh_advise_large_pages(const void* start, int64_t bytes);

// Maps the pages of an area about to be written whole in one request instead of one fault per
// page. Only a hint: a kernel without the request leaves the pages to their faults.
void vh_prefault_pages(void* start, int64_t bytes);

// The leading bytes of an area of the given size that may be advised for large pages without
// making its faults wait: all of them when the large-page defragmentation setting (the text of
// /sys/kernel/mm/transparent_hugepage/defrag, the chosen value in brackets) never stalls a fault;
// otherwise as much as the free blocks of 2 MiB or more in /proc/buddyinfo's text (the DMA zone
// left out) cover; all of them again when those blocks cover less than half the area (memory so
// broken up that small pages would cost more than the waits), and none when that text is null.
int64_t vh_large_page_room(const char* defrag, const char* buddyinfo, int64_t bytes);

// Frees a buffer of vhbfral when one is set, and clears the pointer.
void vh_free_buffer(void** buffer);

// Test seam: from now on, an allocation larger than largestBlock bytes, or larger than what is
// left of budget bytes (each allocation made uses up its size), fails as if memory were short.
// 0 switches a limit off.
void vhbfral_set_test_limits(int64_t largestBlock, int64_t budget);
