// The storage of one sort phase or merge pass: memory load areas with their key tables, and the
// list of everything a merge pass's set-up allocated (MergeAllocations), so that a pass that ends
// or is planned again frees it all at once.
#pragma once

#include <cstdint>

struct MergeBufferSet;

// What a phase asks for: n areas, three candidate data sizes (largest first) and the key-table
// slots of each area.
struct PhaseAreaPlan {
  int32_t areaCount;
  int64_t sizes[3];
  int64_t keySlots;
};

// One obtained area: its data block, its key table (keySlots 8-byte entries), their sizes.
struct PhaseArea {
  void* data;
  void* keyTable;
  int64_t dataSize;
  int64_t keySlots;
};

// Everything a pass allocated: the area descriptors, large blocks (the block table), general
// blocks (the node list) and the merge's buffer set. The counts of the two block lists are kept
// when they are freed, as a record of what the last attempt had.
struct MergeAllocations {
  PhaseArea* areas;
  int32_t areaCount;
  void** largeBlocks;
  int32_t largeCount;
  int32_t largeCapacity;
  void** generalBlocks;
  int32_t generalCount;
  int32_t generalCapacity;
  MergeBufferSet* bufferSet;
  int32_t largeFreed;    // blocks freed by the last vhfree_phase_areas
  int32_t generalFreed;
};

// Allocates the plan's areas into the allocations: for each candidate size in order while areas
// are missing, a data block of that size and a key table; a size that cannot be had (message 84,
// taken by an error frame) moves to the next smaller candidate, a key table that cannot be had
// drops its data block and the candidate. Answers the number of areas obtained; *bytes the bytes.
// A plan whose first estimate exceeds the process's memory figures gets no areas.
int32_t vhmem_alloc_phase_areas(const PhaseAreaPlan* plan, MergeAllocations* allocations,
                                int64_t* bytes);

// Read buffers of a merge pass, one per string read from sortwork, each with a record pointer
// table of size / minimumSpan + 1 8-byte entries: each buffer takes the first of the three sizes
// (largest first; 0 skips one) that can be had with its table, so a pass whose buffers all came
// is full even when some came smaller. The buffers are the allocations' areas
// in order; answers how many came, *planned the bytes of count buffers of the first size and
// their tables, *allocated what came.
int32_t vh_alloc_merge_read_buffers(int32_t count, const int64_t sizes[3], int64_t minimumSpan,
                                    MergeAllocations* allocations, int64_t* planned,
                                    int64_t* allocated);

// Records a large block (vhgtmea) or a general block (vhgtmef) in the allocations.
void vhmem_note_large(MergeAllocations* allocations, void* block);
void vhmem_note_general(MergeAllocations* allocations, void* block);

// Frees everything the allocations hold: both blocks of every area, the descriptor array, the
// large and the general blocks and the buffer set; the lists are emptied.
void vhfree_phase_areas(MergeAllocations* allocations);
