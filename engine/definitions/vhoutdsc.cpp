// Output descriptors and chained descriptors; see vhoutdsc.h.
#include "engine/definitions/vhoutdsc.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhprocinf.h"
#include "engine/execution/vhclonemap.h"
#include "engine/records/vhrfsvc.h"
#include "engine/tasks/vhvalset.h"

namespace {

// The clone map is asked first, so a decision reached by two paths still gets a single copy. The
// value slot is handled here, after the general clone, and a value that was cloned earlier is
// reused rather than cloned again.
ProcessingDescriptor* cloneOutputDescriptor(ProcessingDescriptor* descriptor) {
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  ProcessingDescriptor* copy = vh_clone_processing_descriptor(descriptor);
  ProcessingDescriptor* value = descriptor->slot[kOutputDescriptorValueSlot].descriptor;
  if (value != nullptr) {
    auto* cloned = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(value));
    copy->slot[kOutputDescriptorValueSlot].descriptor =
        cloned != nullptr ? cloned : value->cloneProc(value);
  }
  return copy;
}

// Originals are left alone, because a worker may release only its own copies. The value goes
// first, since its pointer is read from the descriptor that is freed last.
void deleteOutputDescriptor(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  ProcessingDescriptor* value = descriptor->slot[kOutputDescriptorValueSlot].descriptor;
  if (value != nullptr && vhclonedmemorymap_is_clone(value)) value->deleteProc(value);
  vh_delete_processing_descriptor(descriptor);
}

// A constant holding the next slot number of the chain; the counter moves on.
ProcessingDescriptor* nextSlotNumber(int32_t* slotCounter) {
  auto* number = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
  *number = (*slotCounter)++;
  return vh_new_value_descriptor(number, 0, static_cast<int32_t>(sizeof(int32_t)));
}

}  // namespace

ProcessingDescriptor* vh_new_output_descriptor() {
  ProcessingDescriptor* descriptor = vh_new_processing_descriptor(kDescConditional);
  descriptor->cloneProc = cloneOutputDescriptor;
  descriptor->deleteProc = deleteOutputDescriptor;
  return descriptor;
}

// The address of the clone callback serves as the type mark, so vh_new_output_descriptor must keep
// setting exactly this function.
bool vh_is_output_descriptor(const ProcessingDescriptor* descriptor) {
  return descriptor != nullptr && descriptor->cloneProc == cloneOutputDescriptor;
}

// The counter moves only when a slot number is handed out, not for a default selection. With the
// counter at 0, two conditional outputs with flag 0 get slots 0 and 1, and the first decision's
// slot 2 leads to the second.
void vh_bind_output_descriptor(ProcessingContext* context, ConditionNode* condition,
                               ProcessingDescriptor* value, int32_t defaultFlag,
                               ProcessingDescriptor* binding, ProcessingDescriptor* second,
                               int32_t* slotCounter) {
  ProcessingDescriptor* defaultSelection = vh_get_default_selection();
  if (condition != nullptr) {
    // The tree is cached per binding, so a condition bound for two outputs is built for each.
    binding->slot[0].pointer = vhcnini(context, binding, condition)->tree;
    // The flag works the other way round here than in the branches without a condition: non-zero
    // picks the default selection, while there 1 picks a slot number.
    binding->slot[1].descriptor =
        defaultFlag != 0 ? defaultSelection : nextSlotNumber(slotCounter);
    if (second != nullptr) second->slot[2].descriptor = binding;
  } else if (second != nullptr) {
    // The previous decision ends directly in a leaf. The binding is not linked into the chain and
    // receives only its value slot below.
    second->slot[2].descriptor = defaultFlag == 1 ? nextSlotNumber(slotCounter) : defaultSelection;
  } else {
    // A null tree marks a decision that holds without a test.
    binding->slot[0].pointer = nullptr;
    binding->slot[1].descriptor =
        defaultFlag == 1 ? nextSlotNumber(slotCounter) : defaultSelection;
  }
  binding->slot[kOutputDescriptorValueSlot].descriptor = value != nullptr ? value : defaultSelection;
}

// Completes the chain in place, so the caller's decisions change too.
ChainedDescriptor* vh_new_chained_descriptor(ProcInfoBlock* first, ProcessingDescriptor* binding) {
  auto* chained = static_cast<ChainedDescriptor*>(vhgtmef(sizeof(ChainedDescriptor)));
  std::memset(chained, 0, sizeof(ChainedDescriptor));
  chained->first = first;
  chained->binding = binding;
  chained->cloneProc = vh_clone_chained_descriptor;
  chained->deleteProc = vh_delete_chained_descriptor;
  // The walk follows the failure branches and stops at the first descriptor that is not
  // conditional. A chain that already ends in such a leaf is left as it is, and a null binding
  // skips the loop.
  for (ProcessingDescriptor* decision = binding;
       decision != nullptr && decision->kind == kDescConditional;
       decision = decision->slot[2].descriptor) {
    if (decision->slot[2].descriptor == nullptr) {
      decision->slot[2].descriptor = vh_get_default_selection();
      break;
    }
  }
  return chained;
}

ChainedDescriptor* vh_clone_chained_descriptor(ChainedDescriptor* chained) {
  if (auto* done = static_cast<ChainedDescriptor*>(vhclonedmemorymap_get_clone(chained))) {
    return done;
  }
  auto* copy = static_cast<ChainedDescriptor*>(vhclonememoryfragment(chained));
  // The copied block still points at the original's parts, so both pointers are replaced by worker
  // copies. Parts already in the clone map are reused, which keeps sharing between structures
  // intact.
  if (ProcInfoBlock* first = chained->first) {
    auto* cloned = static_cast<ProcInfoBlock*>(vhclonedmemorymap_get_clone(first));
    copy->first = cloned != nullptr ? cloned : first->cloneProc(first);
  }
  if (ProcessingDescriptor* binding = chained->binding) {
    auto* cloned = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(binding));
    copy->binding = cloned != nullptr ? cloned : binding->cloneProc(binding);
  }
  return copy;
}

// Accepts null and ignores originals. The parts are released before the block because their
// pointers are read from it, and each is tested separately since a part may not be a clone.
void vh_delete_chained_descriptor(ChainedDescriptor* chained) {
  if (chained == nullptr || !vhclonedmemorymap_is_clone(chained)) return;
  if (chained->first != nullptr && vhclonedmemorymap_is_clone(chained->first)) {
    chained->first->deleteProc(chained->first);
  }
  if (chained->binding != nullptr && vhclonedmemorymap_is_clone(chained->binding)) {
    chained->binding->deleteProc(chained->binding);
  }
  vhclonememoryfragment_free(chained);
}
