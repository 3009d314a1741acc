// Record-level processing descriptors; see vhprocinf.h.
#include "engine/definitions/vhprocinf.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/execution/vhclonemap.h"

namespace {

// These are the kinds a root may carry when it is cloned or deleted. Kind 0, used by some blocks
// below, is not among them.
bool knownKind(int32_t kind) {
  switch (kind) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: return true;
    default: return false;
  }
}

// A descriptor that several members or array entries point to is cloned once, and later requests
// get the same copy from the map.
ProcessingDescriptor* cloneDescriptor(ProcessingDescriptor* d) {
  if (d == nullptr) return nullptr;
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(d))) return done;
  return d->cloneProc(d);
}

void deleteDescriptor(ProcessingDescriptor* d) {
  if (d != nullptr && vhclonedmemorymap_is_clone(d)) d->deleteProc(d);
}

// Zeroing leaves the members null until the caller fills them. The member count bounds the loops
// of the clone and delete callbacks, so a descriptor placed beyond it would be neither cloned nor
// released.
ProcInfoBlock* newBlock(int32_t procKind, int32_t members) {
  auto* block = static_cast<ProcInfoBlock*>(vhgtmef(sizeof(ProcInfoBlock)));
  std::memset(block, 0, sizeof(ProcInfoBlock));
  block->procKind = procKind;
  block->memberCount = members;
  block->cloneProc = &vh_clone_proc_info;
  block->deleteProc = &vh_delete_proc_info;
  return block;
}

void* zeroedBlock(int64_t size) {
  void* block = vhgtmef(size);
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

}  // namespace

// The root starts with kind 0, which its own callbacks reject as an internal error, so the caller
// must set procKind before the root is cloned or deleted.
RecordLevelProcInfo* vh_new_record_level_descriptor() {
  auto* root = static_cast<RecordLevelProcInfo*>(vhgtmef(sizeof(RecordLevelProcInfo)));
  std::memset(root, 0, sizeof(RecordLevelProcInfo));
  root->cloneProc = &vh_clone_record_level_descriptor;
  root->deleteProc = &vh_delete_record_level_descriptor;
  return root;
}

RecordLevelProcInfo* vh_clone_record_level_descriptor(RecordLevelProcInfo* root) {
  if (!knownKind(root->procKind)) vhinterr("cloneRecLevelProcInfo", 1);
  if (auto* done = static_cast<RecordLevelProcInfo*>(vhclonedmemorymap_get_clone(root)))
    return done;
  auto* copy = static_cast<RecordLevelProcInfo*>(vhclonememoryfragment(root));
  ProcInfoBlock* info = root->procInfo;
  if (info != nullptr) {
    auto* done = static_cast<ProcInfoBlock*>(vhclonedmemorymap_get_clone(info));
    copy->procInfo = done != nullptr ? done : info->cloneProc(info);
  }
  return copy;
}

// The kind is checked before the clone test, so an original with an unknown kind raises the error
// too. The block is released before the root that points to it.
void vh_delete_record_level_descriptor(RecordLevelProcInfo* root) {
  if (!knownKind(root->procKind)) vhinterr("deleteRecLevelProcInfo", 1);
  if (!vhclonedmemorymap_is_clone(root)) return;
  ProcInfoBlock* info = root->procInfo;
  if (info != nullptr && vhclonedmemorymap_is_clone(info)) info->deleteProc(info);
  vhclonememoryfragment_free(root);
}

// Members, plain block and array are replaced by worker copies. sharedBlock is not cloned here,
// and vh_delete_proc_info does not release it either, so code that writes to it must allow for
// other users.
ProcInfoBlock* vh_clone_proc_info(ProcInfoBlock* block) {
  if (auto* done = static_cast<ProcInfoBlock*>(vhclonedmemorymap_get_clone(block))) return done;
  auto* copy = static_cast<ProcInfoBlock*>(vhclonememoryfragment(block));
  for (int32_t i = 0; i < block->memberCount; ++i)
    copy->members[i] = cloneDescriptor(block->members[i]);
  copy->plainBlock = vhclonememoryfragment(block->plainBlock);
  if (block->array != nullptr) {
    // The pointer table is copied first, then each entry is replaced; without the second step the
    // worker would evaluate the original descriptors.
    copy->array = static_cast<ProcessingDescriptor**>(vhclonememoryfragment(block->array));
    for (int32_t i = 0; i < block->arrayCount; ++i)
      copy->array[i] = cloneDescriptor(block->array[i]);
  }
  return copy;
}

// Works from the inside out: descriptors, then the table that lists them, then the plain block and
// the block itself, because each pointer is read from memory that is freed later.
void vh_delete_proc_info(ProcInfoBlock* block) {
  if (block == nullptr || !vhclonedmemorymap_is_clone(block)) return;
  for (int32_t i = 0; i < block->memberCount; ++i) deleteDescriptor(block->members[i]);
  // Entries are visited only when the table itself is a clone.
  if (block->array != nullptr && vhclonedmemorymap_is_clone(block->array)) {
    for (int32_t i = 0; i < block->arrayCount; ++i) deleteDescriptor(block->array[i]);
    vhclonememoryfragment_free(block->array);
  }
  vhclonememoryfragment_free(block->plainBlock);
  vhclonememoryfragment_free(block);
}

ProcInfoBlock* vh_new_proc_info_kind1() { return newBlock(1, 4); }

ProcInfoBlock* vh_new_proc_info_kind2() {
  ProcInfoBlock* block = newBlock(2, 4);
  // The four zeroed 64-bit words are allocated once, with the original block.
  block->sharedBlock = zeroedBlock(4 * sizeof(int64_t));
  block->words[0] = 9;
  return block;
}

ProcInfoBlock* vh_new_proc_info_kind8() { return newBlock(8, 4); }

ProcInfoBlock* vh_new_proc_info_kind16() {
  ProcInfoBlock* block = newBlock(16, 5);
  block->words[0] = 9;
  return block;
}

ProcInfoBlock* vh_new_proc_info_kind32() { return newBlock(32, 4); }

// A size or count of zero or less leaves its pointer null. arrayCount is set only together with
// the table, so the count never promises entries that do not exist; a count of 3 gives three null
// entries.
ProcInfoBlock* vh_new_proc_info_kind64(int32_t arrayCount, int64_t plainBlockSize) {
  ProcInfoBlock* block = newBlock(64, 3);
  if (plainBlockSize > 0) block->plainBlock = zeroedBlock(plainBlockSize);
  if (arrayCount > 0) {
    block->array = static_cast<ProcessingDescriptor**>(
        zeroedBlock(static_cast<int64_t>(sizeof(ProcessingDescriptor*)) * arrayCount));
    block->arrayCount = arrayCount;
  }
  return block;
}

ProcInfoBlock* vh_new_summary_descriptor() { return newBlock(4, 4); }

// Has no members, so the callbacks only have the plain block to handle.
ProcInfoBlock* vh_new_small_descriptor(int64_t plainBlockSize) {
  ProcInfoBlock* block = newBlock(0, 0);
  if (plainBlockSize > 0) block->plainBlock = zeroedBlock(plainBlockSize);
  return block;
}

// Either descriptor may be null, since the member loops skip null. The length is kept in words[0]
// even when it is zero or negative and no buffer is allocated.
ProcInfoBlock* vh_new_source_pair_descriptor(ProcessingDescriptor* first,
                                             ProcessingDescriptor* second, int32_t bufferLength) {
  ProcInfoBlock* block = newBlock(0, 2);
  block->members[0] = first;
  block->members[1] = second;
  if (bufferLength > 0) block->plainBlock = zeroedBlock(bufferLength);
  block->words[0] = bufferLength;
  return block;
}
