// Processing descriptors: the plain descriptor's allocator and callbacks, and the two walks over
// a descriptor tree that the field set-up uses.
#include "engine/definitions/ProcessingDescriptor.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/vhcndin.h"
#include "engine/execution/vhclonemap.h"

namespace {

// The 0-based child slots of a kind, as the tree walks follow them; count 0 for a leaf.
struct ChildSlots {
  // Only the first count entries of slot are meaningful. The rest are filler 0, which is also a
  // real slot index, so loops must stop at count.
  int count;
  int slot[2];
};

// Indexes here are one lower than the slot numbers in the header's list: the two-step kind's child
// in slot 11 is index 10. Arithmetic skips index 1, which holds a word and not a pointer. A kind
// missing here counts as a leaf, so the clone, delete and child walks pass over whatever its slots
// hold; kDescBySource relies on its own callbacks for that reason.
ChildSlots childSlotsOf(int32_t kind) {
  switch (kind) {
    case kDescConverted: return {1, {1, 0}};
    case kDescConditional: return {2, {1, 2}};  // slot 0 holds the condition, not a value
    case kDescFunction:
    case kDescEditedFromText: return {1, {0, 0}};
    case kDescFitted:
    case kDescNumberText: return {1, {2, 0}};
    case kDescCut:
    case kDescTerminated:
    case kDescCopied:
    case kDescTextRoutine: return {1, {1, 0}};
    case kDescTwoStep: return {1, {10, 0}};
    case kDescNumericText:
    case kDescNormalised:
    case kDescScaledDigits:
    case kDescOccurrences:
    case kDescRegex:
    case kDescSubstring:
    case kDescNotNullFlag:
    case kDescJoinSide:
    case kDescDateReformat:
    case kDescCountPlaced: return {1, {0, 0}};
    case kDescArithmetic: return {2, {0, 2}};
    default: return {0, {0, 0}};
  }
}

}  // namespace

// The memo index needs -1 because the cleared 0 would name a real slot. A kind that owns more than
// its child descriptors has to replace the two callbacks after this call.
ProcessingDescriptor* vh_new_processing_descriptor(int32_t kind) {
  auto* descriptor = static_cast<ProcessingDescriptor*>(vhgtmef(sizeof(ProcessingDescriptor)));
  std::memset(descriptor, 0, sizeof(ProcessingDescriptor));
  descriptor->kind = kind;
  descriptor->memoIndex = -1;
  descriptor->cloneProc = vh_clone_processing_descriptor;
  descriptor->deleteProc = vh_delete_processing_descriptor;
  return descriptor;
}

ProcessingDescriptor* vh_clone_processing_descriptor(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr) return nullptr;
  // A node reached twice yields the same copy, so descriptors shared within a tree stay shared in
  // the cloned one.
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  // The new block still holds the original's slot pointers; the steps below replace the children
  // and the condition, and other pointers such as the name are left as they are.
  auto* copy = static_cast<ProcessingDescriptor*>(vhclonememoryfragment(descriptor));
  const ChildSlots children = childSlotsOf(descriptor->kind);
  for (int i = 0; i < children.count; ++i) {
    ProcessingDescriptor* child = descriptor->slot[children.slot[i]].descriptor;
    if (child == nullptr) continue;
    auto* cloned = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(child));
    // Going through the child's own callback lets a kind with buffers or special slots do its
    // extra work.
    copy->slot[children.slot[i]].descriptor = cloned != nullptr ? cloned : child->cloneProc(child);
  }
  // A conditional value's condition is a condition tree, copied through its own callback.
  if (descriptor->kind == kDescConditional && descriptor->slot[0].pointer != nullptr) {
    auto* condition = static_cast<ConditionEvalNode*>(descriptor->slot[0].pointer);
    auto* cloned = static_cast<ConditionEvalNode*>(vhclonedmemorymap_get_clone(condition));
    // A condition without a clone callback is not copied, and the new descriptor goes on pointing
    // to the original.
    if (cloned == nullptr && condition->clone != nullptr) cloned = condition->clone(condition);
    if (cloned != nullptr) copy->slot[0].pointer = cloned;
  }
  return copy;
}

// Does nothing for null or for a descriptor that is not a clone, so originals survive a call.
// Children and condition go first, because their pointers are read from the block that is freed
// last.
void vh_delete_processing_descriptor(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  const ChildSlots children = childSlotsOf(descriptor->kind);
  for (int i = 0; i < children.count; ++i) {
    ProcessingDescriptor* child = descriptor->slot[children.slot[i]].descriptor;
    if (child != nullptr && vhclonedmemorymap_is_clone(child)) child->deleteProc(child);
  }
  if (descriptor->kind == kDescConditional) {
    auto* condition = static_cast<ConditionEvalNode*>(descriptor->slot[0].pointer);
    // The condition may be the shared original when it had no clone callback, so it is destroyed
    // only if it is a clone.
    if (condition != nullptr && vhclonedmemorymap_is_clone(condition)) {
      condition->destroy(condition);
    }
  }
  vhclonememoryfragment_free(descriptor);
}

ProcessingDescriptor* vh_clone_descriptor_with_buffers(ProcessingDescriptor* descriptor,
                                                       const int* bufferSlots, int count) {
  // Checked before the plain clone, which would also return the existing copy: the loop below
  // would then copy the buffers a second time and overwrite the pointers to the first copies.
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  ProcessingDescriptor* copy = vh_clone_processing_descriptor(descriptor);
  for (int i = 0; i < count; ++i) {
    void* buffer = descriptor->slot[bufferSlots[i]].pointer;
    if (buffer != nullptr) copy->slot[bufferSlots[i]].pointer = vhclonememoryfragment(buffer);
  }
  return copy;
}

// Must be given the same slots as the matching clone call. The buffers are freed without a test of
// their own, so the check on the descriptor is what keeps an original's buffers from being freed.
// They go before the descriptor, whose block holds their pointers.
void vh_delete_descriptor_with_buffers(ProcessingDescriptor* descriptor, const int* bufferSlots,
                                       int count) {
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  for (int i = 0; i < count; ++i) {
    void* buffer = descriptor->slot[bufferSlots[i]].pointer;
    if (buffer != nullptr) vhclonememoryfragment_free(buffer);
  }
  vh_delete_processing_descriptor(descriptor);
}

// Null children are skipped and the rest packed together, so a position in children does not tell
// the slot: a conditional with only its second value set answers 1 with that value in children[0].
// Entries past the count are left unwritten.
int vh_descriptor_children(const ProcessingDescriptor* descriptor,
                           ProcessingDescriptor* children[2]) {
  if (descriptor == nullptr) return 0;
  const ChildSlots slots = childSlotsOf(descriptor->kind);
  int count = 0;
  for (int i = 0; i < slots.count; ++i) {
    ProcessingDescriptor* child = descriptor->slot[slots.slot[i]].descriptor;
    if (child != nullptr) children[count++] = child;
  }
  return count;
}

int vh_value_kind_of(const ProcessingDescriptor* descriptor, int32_t* kind) {
  *kind = descriptor->kind;
  // Receives the kinds found further down, which are dropped; the caller sees only the top one.
  // Numeric text over arithmetic whose word is 0 answers 1 with kind 12, while a plain record
  // field answers 0.
  int32_t childKind = 0;
  switch (descriptor->kind) {
    case kDescArithmetic:
      return descriptor->slot[1].word == 0 ? 1 : 0;
    case kDescConditional:
      return descriptor->slot[1].descriptor != nullptr &&
                     descriptor->slot[2].descriptor != nullptr &&
                     vh_value_kind_of(descriptor->slot[1].descriptor, &childKind) != 0 &&
                     vh_value_kind_of(descriptor->slot[2].descriptor, &childKind) != 0
                 ? 1
                 : 0;
    case kDescNumericText:
      return descriptor->slot[0].descriptor != nullptr &&
                     vh_value_kind_of(descriptor->slot[0].descriptor, &childKind) != 0
                 ? 1
                 : 0;
    default:
      return 0;
  }
}

// Follows one child per turn of the loop and recurses only where a kind has two. The first switch
// ends the walk at kinds that take no name, among them the join-side, count-placed and not-null
// kinds, so nothing beneath those is named either.
void vh_set_descriptor_name(ProcessingDescriptor* descriptor, DescriptorName* name) {
  while (descriptor != nullptr) {
    switch (descriptor->kind) {
      case kDescConverted: case kDescConditional: case kDescFunction: case kDescFitted:
      case kDescCut: case kDescNumberText: case kDescTerminated: case kDescCopied:
      case kDescEditedFromText: case kDescTextRoutine: case kDescTwoStep: case kDescArithmetic:
      case kDescNumericText: case kDescNormalised: case kDescScaledDigits: case kDescOccurrences:
      case kDescRegex: case kDescSubstring: case kDescDateReformat:
        break;
      default:
        return;  // a leaf or a kind that keeps no name
    }
    // An existing name is kept, but the walk still goes on to the descriptors below.
    if (descriptor->name == nullptr) descriptor->name = name;
    switch (descriptor->kind) {
      // These take the name themselves, while their inner value is left unnamed.
      case kDescNumericText: case kDescNormalised: case kDescScaledDigits: case kDescOccurrences:
      case kDescRegex: case kDescSubstring:
        return;  // these end the walk
      case kDescConditional:
        vh_set_descriptor_name(descriptor->slot[1].descriptor, name);
        descriptor = descriptor->slot[2].descriptor;
        break;
      case kDescArithmetic: {
        // The replacement is named only when the operand is arithmetic or an unnamed conversion.
        ProcessingDescriptor* operand = descriptor->slot[0].descriptor;
        ProcessingDescriptor* replacement = descriptor->slot[2].descriptor;
        // Worked out before the operand is named, because that call would give an unnamed
        // conversion its name and make this test fail.
        const bool followReplacement =
            operand != nullptr && (operand->kind == kDescArithmetic ||
                                   (operand->kind == kDescConverted && operand->name == nullptr));
        vh_set_descriptor_name(operand, name);
        // A null descriptor ends the loop, leaving the replacement without the name.
        descriptor = followReplacement ? replacement : nullptr;
        break;
      }
      default:
        // Each kind that gets here has exactly one child. A kind with two added to the first
        // switch needs its own case, or its second child would be missed.
        descriptor = descriptor->slot[childSlotsOf(descriptor->kind).slot[0]].descriptor;
        break;
    }
  }
}
