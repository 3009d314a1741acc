// Internal records of the memory areas, shared by the area code and the process figures.
#pragma once

#include <cstdint>

// Header in front of every block: the next live block of the area and the requested size.
struct BlockHeader {
  BlockHeader* next;
  std::int64_t size;
};

struct MemoryArea {
  BlockHeader* blocks;        // every live block, newest first
  std::int64_t currentBytes;  // sum of the requested sizes of the live blocks
  std::int64_t peakBytes;     // highest currentBytes (large-block area only)
  void** freeLists;           // the invocation's 18 size-class lists
  std::int32_t alignment;     // 0 for ordinary areas, the page size for the large-block area
};

// Process-total bookkeeping used by the large-block code.
void vhmem_figures_add_large(std::int64_t bytes);
void vhmem_figures_sub_large(std::int64_t bytes);
void vhmem_figures_shared(std::int64_t bytes);
