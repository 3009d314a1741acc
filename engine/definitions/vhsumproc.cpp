// The summary processing descriptor; see vhsumproc.h.
#include "engine/definitions/vhsumproc.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "common/Generic/Utilities/Cloneable.h"
#include "engine/api/VHBufferApiIoImp.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/execution/vhclonemap.h"

namespace {

// Gives each worker a private copy of a summary's descriptor and later takes that copy down, with
// the clone map as the record of what was copied. vhcreatesumprocinfo copies the descriptor block
// first, then replaces pointers in it that still lead to the master's buffers, I/O objects, entry
// lists and key descriptor. Entries and their member descriptors are looked up in the map before
// they are cloned, so what the master shares stays shared in the copy. Deletion asks the same map
// whether a block is a clone, which leaves the master's blocks alone.
constexpr const char* kModule = "vhcreatesumprocinfo";

template <class T>
T* zeroed() {
  // The block is cleared here so that pointers not yet set read as null, which the clone and
  // delete routines test for.
  auto* block = static_cast<T*>(vhgtmef(sizeof(T)));
  std::memset(static_cast<void*>(block), 0, sizeof(T));
  return block;
}

void* copyBlock(void* block) { return block != nullptr ? vhclonememoryfragment(block) : nullptr; }

void freeCopy(void* block) {
  if (block != nullptr && vhclonedmemorymap_is_clone(block)) vhclonememoryfragment_free(block);
}

ProcessingDescriptor* cloneMember(ProcessingDescriptor* member) {
  if (member == nullptr) return nullptr;
  // Two entries can name the same descriptor; the map hands back the clone made the first time
  // instead of a second one.
  auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(member));
  return done != nullptr ? done : member->cloneProc(member);
}

AggregateEntry* cloneEntries(AggregateEntry* first) {
  AggregateEntry* head = nullptr;
  // tail is the link to fill next, first head and then the next field of the latest copy, so the
  // order is kept and an empty list gives null.
  AggregateEntry** tail = &head;
  for (AggregateEntry* e = first; e != nullptr; e = e->next) {
    auto* done = static_cast<AggregateEntry*>(vhclonedmemorymap_get_clone(e));
    AggregateEntry* copy = done != nullptr ? done : e->cloneProc(e);
    *tail = copy;
    tail = &copy->next;
  }
  *tail = nullptr;
  return head;
}

void deleteEntries(AggregateEntry* first, bool clearShared) {
  for (AggregateEntry* e = first; e != nullptr;) {
    AggregateEntry* next = e->next;
    if (vhclonedmemorymap_is_clone(e)) {
      // vh_delete_aggregate_entry skips null members, so these four are left for the first list to
      // delete; the fifth still goes with its entry.
      if (clearShared) std::fill(e->members, e->members + 4, nullptr);
      e->deleteProc(e);
    }
    e = next;
  }
}

}  // namespace

void bytestring_copy(const ByteString* source, ByteString* target) {
  target->length = source->length;
  // The old pointer is overwritten, not freed: in a freshly cloned entry it is still the master's.
  target->bytes = nullptr;
  if (source->length <= 0 || source->bytes == nullptr) return;
  target->bytes = static_cast<unsigned char*>(vhgtmef(source->length));
  std::memcpy(target->bytes, source->bytes, static_cast<size_t>(source->length));
}

AggregateEntry* vh_new_aggregate_entry() {
  auto* entry = zeroed<AggregateEntry>();
  entry->cloneProc = &vh_clone_aggregate_entry;
  entry->deleteProc = &vh_delete_aggregate_entry;
  return entry;
}

AggregateEntry* vh_clone_aggregate_entry(AggregateEntry* entry) {
  if (auto* done = static_cast<AggregateEntry*>(vhclonedmemorymap_get_clone(entry))) return done;
  auto* copy = static_cast<AggregateEntry*>(vhclonememoryfragment(entry));
  for (auto& member : copy->members) member = cloneMember(member);
  for (auto& buffer : copy->buffers) buffer = copyBlock(buffer);
  nullindication_copy(&entry->nullIndication, &copy->nullIndication);
  bytestring_copy(&entry->text, &copy->text);
  copy->next = nullptr;  // the list copy relinks the entries
  return copy;
}

void vh_delete_aggregate_entry(AggregateEntry* entry) {
  if (entry == nullptr || !vhclonedmemorymap_is_clone(entry)) return;
  for (ProcessingDescriptor* member : entry->members) {
    if (member != nullptr && vhclonedmemorymap_is_clone(member)) member->deleteProc(member);
  }
  for (void* buffer : entry->buffers) freeCopy(buffer);
  nullindication_free(&entry->nullIndication);
  // bytestring_copy took these bytes from vhgtmef, not through the clone map, so they go back
  // through vhfrmef instead of freeCopy.
  void* bytes = entry->text.bytes;
  if (bytes != nullptr) vhfrmef(&bytes);
  vhclonememoryfragment_free(entry);
}

SumProcInfo* vh_new_sum_proc_info() {
  auto* info = zeroed<SumProcInfo>();
  info->cloneProc = &vhcreatesumprocinfo;
  info->deleteProc = &vh_delete_sum_proc_info;
  return info;
}

SumProcInfo* vhcreatesumprocinfo(SumProcInfo* info) {
  if (auto* done = static_cast<SumProcInfo*>(vhclonedmemorymap_get_clone(info))) return done;
  auto* copy = static_cast<SumProcInfo*>(vhclonememoryfragment(info));
  // The lower bound is the start of the block to clone, and both bounds are rebuilt as offsets
  // from it. With bounds at base+100 and base, low is base and the copy gets buffer+100 and
  // buffer, in the same order.
  unsigned char* low = std::min(info->recordBuffer[0], info->recordBuffer[1], std::less<>());
  if (low != nullptr) {
    auto* buffer = static_cast<unsigned char*>(vhclonememoryfragment(low));
    for (int i = 0; i < 2; ++i) {
      copy->recordBuffer[i] =
          info->recordBuffer[i] != nullptr ? buffer + (info->recordBuffer[i] - low) : nullptr;
    }
    if (info->mode != 0) {
      copy->expansion.start = copy->expansion.end = nullptr;
    } else {
      // The area lies inside the record buffer, so its bounds must move with it; left as copied
      // they would point into the master's buffer.
      if (info->expansion.start != nullptr) copy->expansion.start = buffer + (info->expansion.start - low);
      if (info->expansion.end != nullptr) copy->expansion.end = buffer + (info->expansion.end - low);
    }
  } else if (info->mode != 0) {
    copy->expansion.start = copy->expansion.end = nullptr;
  }
  if (info->ioObjects[0] != nullptr || info->ioObjects[1] != nullptr) {
    if (info->bufferIoSource == nullptr) vhinterr(kModule, 123);
    for (int i = 0; i < 2; ++i) {
      if (info->ioObjects[i] == nullptr) continue;
      copy->ioObjects[i] = vh_new_caller_target_io(info->bufferIoSource);
      if (copy->ioObjects[i] == nullptr) vhinterr(kModule, i == 0 ? 126 : 132);
    }
  }
  copy->updateValues = copyBlock(info->updateValues);
  for (auto& block : copy->subBlocks) block = copyBlock(block);
  copy->plainBlock = copyBlock(info->plainBlock);
  if (info->cloneable != nullptr) copy->cloneable = info->cloneable->clone();
  copy->entries = cloneEntries(info->entries);
  copy->secondEntries = cloneEntries(info->secondEntries);
  copy->keyDescriptor = vh_clone_key_control(info->keyDescriptor);
  return copy;
}

void vh_delete_sum_proc_info(SumProcInfo* info) {
  if (info == nullptr || !vhclonedmemorymap_is_clone(info)) return;
  // These point into the record buffer and own nothing; the buffer itself is freed once, through
  // its lower bound.
  info->expansion.start = info->expansion.end = nullptr;
  unsigned char* low = std::min(info->recordBuffer[0], info->recordBuffer[1], std::less<>());
  freeCopy(low);
  for (void* block : info->subBlocks) freeCopy(block);
  freeCopy(info->updateValues);
  // The second list goes first, while the descriptors it shares with the first list still exist;
  // deleting the first list then releases them.
  deleteEntries(info->secondEntries, true);
  deleteEntries(info->entries, false);
  if (info->keyDescriptor != nullptr && vhclonedmemorymap_is_clone(info->keyDescriptor))
    vh_delete_key_control(info->keyDescriptor);
  freeCopy(info->plainBlock);
  vhclonememoryfragment_free(info);
}
