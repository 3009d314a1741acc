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

// The output areas of a merge pass: the buffer its records are written from and its output
// blocks (the records given to the output at a time; a second one for the parallel-output
// merge), all noted in the allocations.
struct MergeOutputBlock;
struct MergeOutputAreas {
  void* buffer;
  int64_t bufferSize;
  MergeOutputBlock* blocks[2];  // blocks beyond the count asked for are none
};

// Allocates the output areas: a buffer of bufferSize bytes (the buffer allocator's, so that
// direct output stays possible) and blockCount (1 or 2) blocks of blockCapacity record addresses,
// the blocks under a frame that turns a lack of memory into a shortfall. Answers 42 when every
// area came, else 84; *planned the bytes asked for, *allocated what came.
int vh_alloc_merge_output_areas(int64_t bufferSize, int32_t blockCount, int32_t blockCapacity,
                                MergeAllocations* allocations, MergeOutputAreas* areas,
                                int64_t* planned, int64_t* allocated);

// A work area of the record processing for the outputs of a final pass: a table of count
// pointers and a data area of size bytes.
struct OutputWorkArea {
  int32_t count;
  int64_t size;
  void** table;
  unsigned char* data;
};

// Allocates both parts of the work area from the large-block area under a frame that turns a
// lack of memory into a shortfall, and notes them in the allocations. Answers 42 when both came,
// else 84 (neither is kept); *planned the bytes asked for, *allocated what came.
int vh_alloc_output_work_area(OutputWorkArea* area, MergeAllocations* allocations,
                              int64_t* planned, int64_t* allocated);

// Finds the buffer whose write in flight is request, waits for the write and clears it; internal
// error "VHWRTCHK" 1 when no buffer of the set holds the request.
MergeBufferEntry* vhwrtchk(IoRequest* request, MergeBufferSet* set);
