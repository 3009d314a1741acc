// The buffers a merge pass takes for its reads and writes, and the list of what a pass's set-up
// allocated so that it is freed at once when the pass ends or is planned again.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"

struct IoRequest;
struct MergeAllocations;

// One buffer: its block and size, where the next byte goes (starts at the block), a second
// position, its record pointer table when one was asked for, and its write in flight (none when
// no write is in flight: the buffer is not busy).
struct MergeBufferEntry {
  unsigned char* block;
  int64_t size;
  unsigned char* position;
  unsigned char* secondPosition;
  KeyAddress* records;
  int32_t recordCapacity;
  IoRequest* pendingWrite;
};

// A set of buffers: the count obtained, pointers to their blocks and their entries.
struct MergeBufferSet {
  int32_t count;
  unsigned char** blocks;
  MergeBufferEntry* entries;
};

// Allocates a buffer set of count buffers of size bytes (each falling back to fallbackSize, then
// stopping), with record pointer tables of size / recordLength entries when asked; the set and
// its buffers are recorded in the allocations (freed by vhfree_phase_areas). When all count
// buffers came and n > 0, the set's first n block pointers are the first n buffers. Answers the
// set; *planned and *allocated are the bytes planned and obtained.
MergeBufferSet* vh_alloc_merge_buffer_sets(int32_t n, int64_t size, int64_t fallbackSize,
                                           int32_t withRecordTables, int64_t recordLength,
                                           int32_t count, MergeAllocations* allocations,
                                           int64_t* planned, int64_t* allocated);

// Finds the buffer whose write in flight is request, waits for the write and clears it; internal
// error "VHWRTCHK" 1 when no buffer of the set holds the request.
MergeBufferEntry* vhwrtchk(IoRequest* request, MergeBufferSet* set);
