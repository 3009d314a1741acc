// The buffer sets of a merge pass; see vhmrgbuf.h.
#include "engine/sort/vhmrgbuf.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmemphase.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhworker.h"

namespace {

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

}  // namespace

MergeBufferSet* vh_alloc_merge_buffer_sets(int32_t n, int64_t size, int64_t fallbackSize,
                                           int32_t withRecordTables, int64_t recordLength,
                                           int32_t count, MergeAllocations* a, int64_t* planned,
                                           int64_t* allocated) {
  *planned = static_cast<int64_t>(sizeof(MergeBufferSet)) + n * static_cast<int64_t>(sizeof(void*)) +
             count * (static_cast<int64_t>(sizeof(MergeBufferEntry)) + size);
  *allocated = 0;
  auto* set = static_cast<MergeBufferSet*>(vhgtmef(sizeof(MergeBufferSet)));
  *set = MergeBufferSet{};
  a->bufferSet = set;
  set->entries = static_cast<MergeBufferEntry*>(vhgtmef(sizeof(MergeBufferEntry) * (count > 0 ? count : 1)));
  set->blocks = static_cast<unsigned char**>(vhgtmef(sizeof(unsigned char*) * (n > 0 ? n : 1)));
  std::memset(static_cast<void*>(set->entries), 0, sizeof(MergeBufferEntry) * (count > 0 ? count : 1));
  std::memset(static_cast<void*>(set->blocks), 0, sizeof(unsigned char*) * (n > 0 ? n : 1));
  *allocated += static_cast<int64_t>(sizeof(MergeBufferSet)) + n * static_cast<int64_t>(sizeof(void*));
  for (int32_t i = 0; i < count; ++i) {
    int64_t got = size;
    void* block = tryLarge(size);
    if (block == nullptr && fallbackSize > 0 && fallbackSize != size) {
      got = fallbackSize;
      block = tryLarge(fallbackSize);
    }
    if (block == nullptr) break;
    vhmem_note_large(a, block);
    MergeBufferEntry& e = set->entries[i];
    e.block = static_cast<unsigned char*>(block);
    e.size = got;
    e.position = e.block;
    e.secondPosition = nullptr;
    if (withRecordTables != 0 && recordLength > 0) {
      e.recordCapacity = static_cast<int32_t>(got / recordLength);
      e.records = static_cast<KeyAddress*>(vhgtmef(sizeof(KeyAddress) * (e.recordCapacity + 1)));
      vhmem_note_general(a, e.records);
    }
    ++set->count;
    *allocated += static_cast<int64_t>(sizeof(MergeBufferEntry)) + got;
  }
  if (set->count == count && n > 0) {
    for (int32_t i = 0; i < n && i < count; ++i) set->blocks[i] = set->entries[i].block;
  }
  return set;
}

MergeBufferEntry* vhwrtchk(IoRequest* request, MergeBufferSet* set) {
  for (int32_t i = 0; set != nullptr && i < set->count; ++i) {
    MergeBufferEntry* e = &set->entries[i];
    if (e->pendingWrite != request) continue;
    vh_wait_worker_request(request);
    e->pendingWrite = nullptr;
    return e;
  }
  vhinterr("VHWRTCHK", 1);
}
