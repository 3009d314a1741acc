// The buffer sets of a merge pass; see vhmrgbuf.h.
#include "engine/sort/vhmrgbuf.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhmemphase.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhworker.h"

namespace {

// Obtains the buffers, output blocks and work areas of a merge pass and notes them in
// MergeAllocations, so that vhfree_phase_areas can release them together. Requests made under an
// error frame turn message 84 into a null pointer, which callers see as a shortfall in the answer
// or in *allocated. The descriptors and record tables of a buffer set are requested without such a
// frame, so a shortage there passes on to the caller's frames. During the pass vhwrtchk leads from
// a write request back to its buffer.
int takeNoMemory(ErrorFrame*, int*) {
  MessageRecord* first = vhmsg_first_pending();
  if (first == nullptr || first->number != 84) return kFrameDecline;
  vhmsg_discard_pending();
  return kFrameJump;
}

void* tryLarge(int64_t size) {
  void* block = nullptr;
  ErrorFrame frame{};
  vherrframe_guard(
      frame, takeNoMemory, nullptr, [&] { block = vhgtmea(size); }, [&] { block = nullptr; });
  return block;
}

// A general block of size bytes, or none when memory is short.
void* tryGeneralBlock(int64_t size) {
  void* block = nullptr;
  ErrorFrame frame{};
  vherrframe_guard(
      frame, takeNoMemory, nullptr, [&] { block = vhgtmef(size); }, [&] { block = nullptr; });
  return block;
}

}  // namespace

int vh_alloc_merge_output_areas(int64_t bufferSize, int32_t blockCount, int32_t blockCapacity,
                                MergeAllocations* a, MergeOutputAreas* areas, int64_t* planned,
                                int64_t* allocated) {
  *areas = MergeOutputAreas{};
  const int64_t blockBytes =
      static_cast<int64_t>(sizeof(MergeOutputBlock)) + blockCapacity * static_cast<int64_t>(sizeof(KeyAddress));
  *planned = bufferSize + blockCount * blockBytes;
  *allocated = 0;
  int64_t got = 0;
  // A missing buffer does not end the function: the blocks are still tried, so *allocated shows
  // how much could be had.
  if (vhbfral(bufferSize, bufferSize, 1, &areas->buffer, &got) == 42) {
    vhmem_note_large(a, areas->buffer);
    areas->bufferSize = got;
    *allocated += got;
  }
  // areas->blocks has two places. A larger blockCount still counts in *planned.
  for (int32_t i = 0; i < blockCount && i < 2; ++i) {
    auto* block = static_cast<MergeOutputBlock*>(tryGeneralBlock(sizeof(MergeOutputBlock)));
    if (block == nullptr) break;
    // Noted before its record table is requested: if the table fails, the block is still freed
    // with the pass, while areas->blocks[i] stays null.
    vhmem_note_general(a, block);
    block->records = static_cast<KeyAddress*>(tryGeneralBlock(sizeof(KeyAddress) * blockCapacity));
    if (block->records == nullptr) break;
    vhmem_note_general(a, block->records);
    block->capacity = blockCapacity;
    block->count = 0;
    block->next = nullptr;
    areas->blocks[i] = block;
    *allocated += blockBytes;
  }
  return *allocated >= *planned ? 42 : kMsgNoMemory;
}

int vh_alloc_output_work_area(OutputWorkArea* area, MergeAllocations* a, int64_t* planned,
                              int64_t* allocated) {
  const int64_t tableBytes = area->count * static_cast<int64_t>(sizeof(void*));
  *planned = area->size + tableBytes;
  *allocated = 0;
  // At least one byte is requested, so null means only a shortage. An area with count 0 and size 0
  // still gets two blocks and answers 42.
  void* table = tryLarge(tableBytes > 0 ? tableBytes : 1);
  void* data = table != nullptr ? tryLarge(area->size > 0 ? area->size : 1) : nullptr;
  if (data == nullptr) {
    // Nothing has been noted yet, so the table must be freed here; the notes follow only when both
    // parts exist.
    if (table != nullptr) vhfrmea(&table);
    area->table = nullptr;
    area->data = nullptr;
    return kMsgNoMemory;
  }
  vhmem_note_large(a, table);
  vhmem_note_large(a, data);
  area->table = static_cast<void**>(table);
  area->data = static_cast<unsigned char*>(data);
  *allocated = *planned;
  return 42;
}

MergeBufferSet* vh_alloc_merge_buffer_sets(int32_t n, int64_t size, int64_t fallbackSize,
                                           int32_t withRecordTables, int64_t recordLength,
                                           int32_t count, MergeAllocations* a, int64_t* planned,
                                           int64_t* allocated) {
  *planned = static_cast<int64_t>(sizeof(MergeBufferSet)) + n * static_cast<int64_t>(sizeof(void*)) +
             count * (static_cast<int64_t>(sizeof(MergeBufferEntry)) + size);
  *allocated = 0;
  auto* set = static_cast<MergeBufferSet*>(vhgtmef(sizeof(MergeBufferSet)));
  *set = MergeBufferSet{};
  // Recorded before the next two requests, which may raise an error. The set was cleared first, so
  // vhfree_phase_areas finds null for an array that never came and skips it.
  a->bufferSet = set;
  set->entries = static_cast<MergeBufferEntry*>(vhgtmef(sizeof(MergeBufferEntry) * (count > 0 ? count : 1)));
  set->blocks = static_cast<unsigned char**>(vhgtmef(sizeof(unsigned char*) * (n > 0 ? n : 1)));
  // Zeroed entries have no pendingWrite, which marks the buffers as not busy.
  std::memset(static_cast<void*>(set->entries), 0, sizeof(MergeBufferEntry) * (count > 0 ? count : 1));
  std::memset(static_cast<void*>(set->blocks), 0, sizeof(unsigned char*) * (n > 0 ? n : 1));
  *allocated += static_cast<int64_t>(sizeof(MergeBufferSet)) + n * static_cast<int64_t>(sizeof(void*));
  for (int32_t i = 0; i < count; ++i) {
    int64_t got = size;
    // Each entry starts again with the full size, even after an earlier one had to take
    // fallbackSize. With fallback buffers *allocated stays below *planned although all buffers
    // came.
    void* block = tryLarge(size);
    if (block == nullptr && fallbackSize > 0 && fallbackSize != size) {
      got = fallbackSize;
      block = tryLarge(fallbackSize);
    }
    // Stopping at the first failure keeps the obtained buffers in entries 0 to set->count - 1
    // without gaps.
    if (block == nullptr) break;
    vhmem_note_large(a, block);
    MergeBufferEntry& e = set->entries[i];
    e.block = static_cast<unsigned char*>(block);
    e.size = got;
    e.position = e.block;
    e.secondPosition = nullptr;
    if (withRecordTables != 0 && recordLength > 0) {
      // Follows the size obtained, not the one asked for: 65,536 bytes with records of 100 give a
      // capacity of 655 and a table of 656 addresses.
      e.recordCapacity = static_cast<int32_t>(got / recordLength);
      e.records = static_cast<KeyAddress*>(vhgtmef(sizeof(KeyAddress) * (e.recordCapacity + 1)));
      vhmem_note_general(a, e.records);
    }
    ++set->count;
    *allocated += static_cast<int64_t>(sizeof(MergeBufferEntry)) + got;
  }
  // After a shortfall the block pointers all stay null. When n exceeds count, those past count
  // stay null too.
  if (set->count == count && n > 0) {
    for (int32_t i = 0; i < n && i < count; ++i) set->blocks[i] = set->entries[i].block;
  }
  return set;
}

MergeBufferEntry* vhwrtchk(IoRequest* request, MergeBufferSet* set) {
  // A null set skips the loop and ends in the internal error.
  for (int32_t i = 0; set != nullptr && i < set->count; ++i) {
    MergeBufferEntry* e = &set->entries[i];
    // request must not be null, since a null one would match the first idle buffer.
    if (e->pendingWrite != request) continue;
    // The wait comes before the clearing, because a buffer with no pendingWrite counts as free for
    // new data.
    vh_wait_worker_request(request);
    e->pendingWrite = nullptr;
    return e;
  }
  vhinterr("VHWRTCHK", 1);
}
