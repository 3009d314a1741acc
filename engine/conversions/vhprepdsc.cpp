// Preparation descriptors and their worker copies; see vhprepdsc.h.
#include "engine/conversions/vhprepdsc.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhsumproc.h"
#include "engine/execution/vhclonemap.h"

namespace {

// Builds preparation descriptors and makes and frees their per-worker copies. One shared clone
// routine and one shared free routine do the work, and the public callbacks differ only in whether
// the byte string slot is handled too. A copy must be freed by the counterpart of the callback
// that cloned it: a value free after a plain clone would free a string the copy does not own.
ProcessingDescriptor* cloneWithContext(ProcessingDescriptor* descriptor, bool withBytes) {
  if (descriptor == nullptr) return nullptr;
  // A descriptor the clone map already knows returns that copy, so parents sharing a node go on
  // sharing it.
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  auto* copy = static_cast<ProcessingDescriptor*>(vhclonememoryfragment(descriptor));
  if (auto* context = static_cast<PrepareContext*>(descriptor->slot[kPrepSlotContext].pointer)) {
    auto* cloned = static_cast<PrepareContext*>(vhclonedmemorymap_get_clone(context));
    copy->slot[kPrepSlotContext].pointer = cloned != nullptr ? cloned : context->clone(context);
  }
  if (void* work = descriptor->slot[kPrepSlotWork].pointer) {
    copy->slot[kPrepSlotWork].pointer = vhclonememoryfragment(work);
  }
  if (withBytes) {
    if (const auto* bytes = static_cast<const ByteString*>(descriptor->slot[kPrepSlotBytes].pointer)) {
      // The string and its holder come from the general area, not from a cloned fragment, so the
      // free routine returns them with vhfrmef.
      auto* own = static_cast<ByteString*>(vhgtmef(sizeof(ByteString)));
      bytestring_copy(bytes, own);
      copy->slot[kPrepSlotBytes].pointer = own;
    }
  }
  return copy;
}

void freeWithContext(ProcessingDescriptor* descriptor, bool withBytes) {
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  auto* context = static_cast<PrepareContext*>(descriptor->slot[kPrepSlotContext].pointer);
  // The context is tested apart from the descriptor, so one that is not a clone is never released
  // here.
  if (context != nullptr && vhclonedmemorymap_is_clone(context)) context->release(context);
  if (void* work = descriptor->slot[kPrepSlotWork].pointer) vhclonememoryfragment_free(work);
  if (withBytes) {
    if (auto* bytes = static_cast<ByteString*>(descriptor->slot[kPrepSlotBytes].pointer)) {
      void* text = bytes->bytes;
      void* holder = bytes;
      vhfrmef(&text);
      vhfrmef(&holder);
    }
  }
  // The block goes last, since the slots read above lie in it.
  vhclonememoryfragment_free(descriptor);
}

}  // namespace

ProcessingDescriptor* vh_new_prepare_descriptor(PrepareContext* context, int32_t workLength,
                                                void* routine) {
  ProcessingDescriptor* d = vh_new_processing_descriptor(kDescPrepare);
  d->routine = routine;
  d->slot[kPrepSlotContext].pointer = context;
  // A workLength of 0 or less allocates nothing, and cloning and freeing both skip a null work
  // slot.
  if (workLength > 0) {
    void* work = vhgtmef(workLength);
    std::memset(work, 0, static_cast<size_t>(workLength));
    d->slot[kPrepSlotWork].pointer = work;
  }
  d->slot[kPrepSlotWorkLength].word = workLength;
  d->cloneProc = vh_prepare_descriptor_clone;
  d->deleteProc = vh_prepare_descriptor_free;
  return d;
}

ProcessingDescriptor* vh_prepare_descriptor_clone(ProcessingDescriptor* descriptor) {
  return cloneWithContext(descriptor, false);
}

void vh_prepare_descriptor_free(ProcessingDescriptor* descriptor) {
  freeWithContext(descriptor, false);
}

ProcessingDescriptor* vh_value_descriptor_clone(ProcessingDescriptor* descriptor) {
  return cloneWithContext(descriptor, true);
}

void vh_value_descriptor_free(ProcessingDescriptor* descriptor) {
  freeWithContext(descriptor, true);
}
