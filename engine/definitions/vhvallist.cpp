// Value lists and reformat step holders; see vhvallist.h.
//
// Clone callbacks copy a block once per clone set (the cloned-memory map returns the copy made
// already), so a descriptor reached from several slots is copied once and the copy keeps the
// sharing; delete callbacks free only what is a copy in the current set.
#include "engine/definitions/vhvallist.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/execution/vhclonemap.h"
#include "engine/records/vhrfm1in.h"
#include "engine/tasks/vhvalset.h"

namespace {

// Builds value lists and reformat step holders, and copies and releases them through the callbacks
// their constructors install. A clone first duplicates the outer block, then its pointer array,
// and then replaces each child pointer in the copy with that child's clone, leaving the master's
// pointers alone. Deletion goes the other way, children before the block that points to them. The
// cloned-memory map is the state shared by both directions, and it decides whether a block is
// copied, reused, freed or left alone.
ProcessingDescriptor* cloneValue(ProcessingDescriptor* value) {
  if (value == nullptr) return nullptr;
  auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(value));
  return done != nullptr ? done : value->cloneProc(value);
}

void deleteValue(ProcessingDescriptor* value) {
  if (value != nullptr && vhclonedmemorymap_is_clone(value)) value->deleteProc(value);
}

// A size of zero or less still asks for one byte, so a list with count 0 gets a real values block.
void* zeroed(int64_t size) {
  void* block = vhgtmef(size > 0 ? size : 1);
  std::memset(block, 0, static_cast<size_t>(size > 0 ? size : 1));
  return block;
}

// The steps of an array copied in place: each computed step's value and each nested array.
void cloneSteps(ReformatStep* steps, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    ReformatStep& step = steps[i];
    // valueNode is handled as a descriptor only for computed steps; for other kinds the copied
    // pointer stays as it is.
    if (step.kind == kStepComputed && step.valueNode != nullptr) {
      step.valueNode = cloneValue(static_cast<ProcessingDescriptor*>(step.valueNode));
    }
    if (step.nestedSteps != nullptr) {
      ReformatStep* nested = step.nestedSteps;
      // Must be read before the copy is made, because copying enters the array in the map. An
      // array copied earlier already holds cloned pointers, and walking it again would treat those
      // clones as originals.
      const bool copied = vhclonedmemorymap_get_clone(nested) != nullptr;
      step.nestedSteps = static_cast<ReformatStep*>(vhclonememoryfragment(nested));
      if (!copied) cloneSteps(step.nestedSteps, step.nestedCount);
    }
  }
}

void deleteSteps(ReformatStep* steps, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    ReformatStep& step = steps[i];
    if (step.kind == kStepComputed) deleteValue(static_cast<ProcessingDescriptor*>(step.valueNode));
    if (step.nestedSteps != nullptr && vhclonedmemorymap_is_clone(step.nestedSteps)) {
      // The nested steps are walked first, since their pointers can't be read once the array is
      // freed.
      deleteSteps(step.nestedSteps, step.nestedCount);
      vhclonememoryfragment_free(step.nestedSteps);
    }
  }
}

}  // namespace

ValueListDescriptor* vh_new_value_list_descriptor(int32_t count, int64_t largestLength,
                                                  int64_t smallestLength) {
  auto* list = static_cast<ValueListDescriptor*>(zeroed(sizeof(ValueListDescriptor)));
  list->largestLength = largestLength;
  list->smallestLength = smallestLength;
  list->count = count;
  list->values = static_cast<ProcessingDescriptor**>(
      zeroed(static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(ProcessingDescriptor*))));
  SmallValueListDescriptor* procedure = vh_new_small_value_list_descriptor();
  // The procedure is embedded by value, so the block it was made in is released at once.
  list->procedure = *procedure;
  void* made = procedure;
  vhfrmef(&made);
  list->cloneProc = vh_clone_value_list_descriptor;
  list->deleteProc = vh_delete_value_list_descriptor;
  return list;
}

ValueListDescriptor* vh_clone_value_list_descriptor(ValueListDescriptor* list) {
  if (list == nullptr) return nullptr;
  if (auto* done = static_cast<ValueListDescriptor*>(vhclonedmemorymap_get_clone(list))) {
    return done;
  }
  // Repeated-evaluation maps are not built; a list never holds one yet.
  if (list->evaluationMap != nullptr) vh_raise_not_built("not built: repeated-evaluation maps");
  auto* copy = static_cast<ValueListDescriptor*>(vhclonememoryfragment(list));
  if (list->values != nullptr) {
    copy->values = static_cast<ProcessingDescriptor**>(vhclonememoryfragment(list->values));
    // Slots sharing a descriptor keep sharing it: master slots D, A, D become D', A', D', because
    // the second D finds its clone in the map.
    for (int32_t i = 0; i < list->count; ++i) copy->values[i] = cloneValue(list->values[i]);
  }
  // The embedded descriptor is copied out into a block of its own, cloned through its own
  // callback and copied back; both blocks are then released.
  auto* outside =
      static_cast<SmallValueListDescriptor*>(vhgtmef(sizeof(SmallValueListDescriptor)));
  *outside = list->procedure;
  // Without a clone callback, cloned is outside itself. The test below then skips the fragment
  // release, and the block is freed just once, through vhfrmef.
  SmallValueListDescriptor* cloned =
      outside->cloneProc != nullptr ? outside->cloneProc(outside) : outside;
  copy->procedure = *cloned;
  if (cloned != outside) vhclonememoryfragment_free(cloned);
  void* block = outside;
  vhfrmef(&block);
  return copy;
}

void vh_delete_value_list_descriptor(ValueListDescriptor* list) {
  if (list == nullptr || !vhclonedmemorymap_is_clone(list)) return;
  if (list->values != nullptr && vhclonedmemorymap_is_clone(list->values)) {
    // The values must go before their array, and the array before the list, as each is reached
    // through the next.
    for (int32_t i = 0; i < list->count; ++i) deleteValue(list->values[i]);
    vhclonememoryfragment_free(list->values);
  }
  vhclonememoryfragment_free(list);
}

// Fills the slots from values and puts one shared default descriptor, made on first need, wherever
// a value is absent. For example, lengths 5, none and 12 with a default length of 8 and fixed
// flags 1, 0, 1 give smallest 5, largest 12 and allFixed 1, because the flag of an absent value is
// not looked at. With count 0 both lengths stay 0 and allFixed stays 1.
ValueListDescriptor* vh_new_source_value_list(ProcessingDescriptor* const* values,
                                              const int32_t* fixed, int32_t count,
                                              const void* defaultBytes, int32_t defaultLength) {
  ValueListDescriptor* list = vh_new_value_list_descriptor(count, 0, 0);
  ProcessingDescriptor* defaultValue = nullptr;
  bool first = true;
  int32_t allFixed = 1;
  for (int32_t i = 0; i < count; ++i) {
    ProcessingDescriptor* value = values != nullptr ? values[i] : nullptr;
    if (value == nullptr) {
      if (defaultValue == nullptr) {
        defaultValue = vh_new_value_descriptor(const_cast<void*>(defaultBytes), 0, defaultLength);
        defaultValue->length = defaultLength;
      }
      value = defaultValue;
    } else if (fixed == nullptr || fixed[i] == 0) {
      allFixed = 0;
    }
    list->values[i] = value;
    const int64_t length = value->length;
    // The first value sets both bounds; otherwise the initial 0 would remain the smallest length.
    if (first || length > list->largestLength) list->largestLength = length;
    if (first || length < list->smallestLength) list->smallestLength = length;
    first = false;
  }
  list->allFixed = allFixed;
  return list;
}

// The holder keeps the caller's steps pointer without copying the array. Count must match the
// array, since cloning and deletion walk that many steps.
ReformatArrayHolder* vh_new_reformat_array_holder(int32_t count, ReformatStep* steps) {
  auto* holder = static_cast<ReformatArrayHolder*>(zeroed(sizeof(ReformatArrayHolder)));
  holder->count = count;
  holder->steps = steps;
  holder->mode = 1;
  holder->cloneProc = vh_clone_reformat_array_holder;
  holder->deleteProc = vh_delete_reformat_array_holder;
  return holder;
}

ReformatArrayHolder* vh_clone_reformat_array_holder(ReformatArrayHolder* holder) {
  if (holder == nullptr) return nullptr;
  if (auto* done = static_cast<ReformatArrayHolder*>(vhclonedmemorymap_get_clone(holder))) {
    return done;
  }
  auto* copy = static_cast<ReformatArrayHolder*>(vhclonememoryfragment(holder));
  if (holder->steps != nullptr) {
    // Asked before copying, as for nested arrays, so that steps shared with another holder have
    // their values cloned only once.
    const bool copied = vhclonedmemorymap_get_clone(holder->steps) != nullptr;
    copy->steps = static_cast<ReformatStep*>(vhclonememoryfragment(holder->steps));
    if (!copied) cloneSteps(copy->steps, holder->count);
  }
  return copy;
}

// Does nothing for a master holder, so its steps stay usable after the workers' copies are gone.
void vh_delete_reformat_array_holder(ReformatArrayHolder* holder) {
  if (holder == nullptr || !vhclonedmemorymap_is_clone(holder)) return;
  if (holder->steps != nullptr && vhclonedmemorymap_is_clone(holder->steps)) {
    deleteSteps(holder->steps, holder->count);
    vhclonememoryfragment_free(holder->steps);
  }
  vhclonememoryfragment_free(holder);
}
