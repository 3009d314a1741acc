// The storage of one sort phase or merge pass; see vhmemphase.h.
#include "engine/sort/vhmemphase.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhmrgbuf.h"

namespace {

// Obtains and releases the memory of one sort phase or merge pass. Large blocks are requested
// under an error frame, so a shortage comes back as a null pointer and shrinks the result instead
// of ending the pass. Both area allocators walk three candidate sizes and fill the same descriptor
// array, in which areaCount covers only complete pairs of data block and table. Other set-up code
// notes its blocks in the two lists, and vhfree_phase_areas later releases areas, lists and buffer
// set together.
constexpr int kNoMemory = 84;
// Enters only the estimate below; the descriptor array itself is sized with sizeof(PhaseArea).
constexpr int64_t kDescriptorBytes = 184;

// Takes a pending 84 (the allocation falls short); passes everything else on.
int takeNoMemory(ErrorFrame*, int*) {
  // Only the first pending message decides. It is discarded before the jump so that a handled
  // shortage is not left pending for later code.
  MessageRecord* first = vhmsg_first_pending();
  if (first == nullptr || first->number != kNoMemory) return kFrameDecline;
  vhmsg_discard_pending();
  return kFrameJump;
}

// A large block, or none when memory is short.
void* tryLarge(int64_t size) {
  void* block = nullptr;
  ErrorFrame frame{};
  vherrframe_guard(
      frame, takeNoMemory, nullptr, [&] { block = vhgtmea(size); }, [&] { block = nullptr; });
  return block;
}

void grow(void*** list, int32_t* count, int32_t* capacity, void* block) {
  // Capacity runs 0, 8, 24, 56. Only the pointers move to the bigger array; the noted blocks stay
  // where they are.
  if (*count == *capacity) {
    const int32_t wanted = *capacity * 2 + 8;
    auto* bigger = static_cast<void**>(vhgtmef(sizeof(void*) * wanted));
    if (*count > 0) std::memcpy(bigger, *list, sizeof(void*) * *count);
    void* old = *list;
    if (old != nullptr) vhfrmef(&old);
    *list = bigger;
    *capacity = wanted;
  }
  (*list)[(*count)++] = block;
}

}  // namespace

void vhmem_note_large(MergeAllocations* a, void* block) {
  grow(&a->largeBlocks, &a->largeCount, &a->largeCapacity, block);
}

void vhmem_note_general(MergeAllocations* a, void* block) {
  grow(&a->generalBlocks, &a->generalCount, &a->generalCapacity, block);
}

int32_t vhmem_alloc_phase_areas(const PhaseAreaPlan* plan, MergeAllocations* a, int64_t* bytes) {
  *bytes = 0;
  const int32_t n = plan->areaCount;
  if (n <= 0) return 0;
  // Computed in double so that large plans cannot overflow. With 4 areas, sizes[0] of 1,000,000
  // and 1,000 slots it gives (8,000 + 1,000,000 + 184) * 4 = 4,032,736; if usable is 4,000,000 the
  // plan gets nothing, even when a smaller candidate would fit.
  const double estimate = (static_cast<double>(plan->keySlots) * 8 + static_cast<double>(plan->sizes[0]) +
                           kDescriptorBytes) * n;
  const int64_t usable = vhmem_usable();
  if (usable > 0 && estimate > static_cast<double>(usable)) return 0;
  a->areas = static_cast<PhaseArea*>(vhgtmef(sizeof(PhaseArea) * n));
  std::memset(static_cast<void*>(a->areas), 0, sizeof(PhaseArea) * n);
  a->areaCount = 0;
  // A size that failed is not tried again: if the third of five areas fails at sizes[0], areas
  // three to five start from sizes[1].
  for (int candidate = 0; candidate < 3 && a->areaCount < n; ++candidate) {
    const int64_t size = plan->sizes[candidate];
    if (size <= 0) continue;
    while (a->areaCount < n) {
      void* data = tryLarge(size);
      if (data == nullptr) break;
      void* table = tryLarge(plan->keySlots * 8);
      if (table == nullptr) {
        // The data block is in no descriptor yet, so vhfree_phase_areas would not find it.
        vhfrmea(&data);
        break;
      }
      PhaseArea& area = a->areas[a->areaCount++];
      area = PhaseArea{data, table, size, plan->keySlots};
      *bytes += size + plan->keySlots * 8;
    }
  }
  return a->areaCount;
}

int32_t vh_alloc_merge_read_buffers(int32_t count, const int64_t sizes[3], int64_t minimumSpan,
                                    MergeAllocations* a, int64_t* planned, int64_t* allocated) {
  // Keeps the divisions by span valid. A size of 1000 with span 100 needs 11 slots, so 1000 + 88
  // bytes per buffer.
  const int64_t span = minimumSpan > 0 ? minimumSpan : 1;
  *planned = count > 0 ? count * (sizes[0] + (sizes[0] / span + 1) * 8) : 0;
  *allocated = 0;
  if (count <= 0) return 0;
  a->areas = static_cast<PhaseArea*>(vhgtmef(sizeof(PhaseArea) * count));
  std::memset(static_cast<void*>(a->areas), 0, sizeof(PhaseArea) * count);
  a->areaCount = 0;
  // Each buffer takes the first size that can be had with its table; a size that cannot is not
  // tried again for the later buffers.
  for (int candidate = 0; candidate < 3 && a->areaCount < count; ++candidate) {
    const int64_t size = sizes[candidate];
    if (size <= 0) continue;
    const int64_t slots = size / span + 1;
    while (a->areaCount < count) {
      void* data = tryLarge(size);
      if (data == nullptr) break;
      void* table = tryLarge(slots * 8);
      if (table == nullptr) {
        vhfrmea(&data);
        break;
      }
      a->areas[a->areaCount++] = PhaseArea{data, table, size, slots};
      *allocated += size + slots * 8;
    }
  }
  return a->areaCount;
}

void vhfree_phase_areas(MergeAllocations* a) {
  if (a->areas != nullptr) {
    for (int32_t i = 0; i < a->areaCount; ++i) {
      if (a->areas[i].data != nullptr) vhfrmea(&a->areas[i].data);
      if (a->areas[i].keyTable != nullptr) vhfrmea(&a->areas[i].keyTable);
    }
    void* p = a->areas;
    vhfrmef(&p);
    a->areas = nullptr;
    a->areaCount = 0;
  }
  // The counts are saved before they are reset. A second call in a row finds nothing to free and
  // records 0.
  a->largeFreed = a->largeCount;
  for (int32_t i = 0; i < a->largeCount; ++i) {
    if (a->largeBlocks[i] != nullptr) vhfrmea(&a->largeBlocks[i]);
  }
  a->largeCount = 0;
  a->generalFreed = a->generalCount;
  for (int32_t i = 0; i < a->generalCount; ++i) {
    if (a->generalBlocks[i] != nullptr) vhfrmef(&a->generalBlocks[i]);
  }
  a->generalCount = 0;
  // The buffers and record tables of the entries were noted in the lists and are already freed;
  // only the set's own arrays and the set remain.
  if (a->bufferSet != nullptr) {
    MergeBufferSet* set = a->bufferSet;
    if (set->blocks != nullptr) {
      void* p = set->blocks;
      vhfrmef(&p);
    }
    if (set->entries != nullptr) {
      void* p = set->entries;
      vhfrmef(&p);
    }
    void* p = set;
    vhfrmef(&p);
    a->bufferSet = nullptr;
  }
}
