// Key descriptor records: allocators, per-worker clone and delete callbacks, and the two passes
// over compare item arrays (merging adjacent byte items, retyping by record length).
#include "engine/definitions/vhkeydsc.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/execution/vhclonemap.h"
#include "engine/sort/vhmpptype.h"

namespace {

// The current clone set's copy of a descriptor, made through its own clone callback once.
ProcessingDescriptor* cloneDescriptor(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr) return nullptr;
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor)))
    return done;
  return descriptor->cloneProc(descriptor);
}

void deleteDescriptor(ProcessingDescriptor* descriptor) {
  // Originals are not clones, so they stay untouched, and a descriptor shared by two parts is not
  // released a second time.
  if (descriptor != nullptr && vhclonedmemorymap_is_clone(descriptor))
    descriptor->deleteProc(descriptor);
}

// Clones every part list of one of the control's arrays into a copied array.
KeyNode** cloneListArray(KeyNode** lists, int32_t count) {
  if (lists == nullptr) return nullptr;
  // The copied array still holds the original list heads, so each of the count slots must be
  // overwritten. Empty slots are tested because vhCreateKeyDescList treats a null list as an
  // internal error.
  auto** copy = static_cast<KeyNode**>(vhclonememoryfragment(lists));
  for (int32_t i = 0; i < count; ++i)
    copy[i] = lists[i] == nullptr ? nullptr : vhCreateKeyDescList(lists[i]);
  return copy;
}

void deleteListArray(KeyNode** lists, int32_t count) {
  if (lists == nullptr || !vhclonedmemorymap_is_clone(lists)) return;
  for (int32_t i = 0; i < count; ++i) {
    // A part reached from two lists is released with the first; the map no longer knows it then,
    // so the walk stops before reading it.
    KeyNode* part = lists[i];
    while (part != nullptr && vhclonedmemorymap_is_clone(part)) {
      // The link is read before destroy releases the part that holds it.
      KeyNode* next = part->next;
      part->destroy(part);
      part = next;
    }
  }
  vhclonememoryfragment_free(lists);
}

}  // namespace

KeyNode* vh_new_key_part() {
  auto* part = static_cast<KeyNode*>(vhgtmef(sizeof(KeyNode)));
  std::memset(part, 0, sizeof(KeyNode));
  part->kind = kKeyPartInRecord;
  part->nullSlot = -1;
  // Zero would count as a real index: clone and delete take 0 or more as the sign that the part's
  // routine memory is its own.
  part->tableIndex = -1;
  part->clone = &vh_clone_key_part;
  part->destroy = &vh_delete_key_part;
  return part;
}

KeyNode* vh_clone_key_part(KeyNode* part) {
  if (part == nullptr) return nullptr;
  if (auto* done = static_cast<KeyNode*>(vhclonedmemorymap_get_clone(part))) return done;
  auto* copy = static_cast<KeyNode*>(vhclonememoryfragment(part));
  copy->padBuffer = static_cast<unsigned char*>(vhclonememoryfragment(part->padBuffer));
  copy->valueDescriptor = cloneDescriptor(part->valueDescriptor);
  copy->evaluationDescriptor = cloneDescriptor(part->evaluationDescriptor);
  // With a negative index the copy goes on sharing the original's routine pointer.
  // vh_delete_key_part must use the same test, or it would release memory that was never cloned.
  if (part->tableIndex >= 0) copy->routine = vhclonememoryfragment(part->routine);
  // The copied link still points into the original list; vhCreateKeyDescList sets the new one.
  copy->next = nullptr;
  return copy;
}

void vh_delete_key_part(KeyNode* part) {
  if (part == nullptr || !vhclonedmemorymap_is_clone(part)) return;
  vhclonememoryfragment_free(part->padBuffer);
  if (part->tableIndex >= 0) vhclonememoryfragment_free(part->routine);
  deleteDescriptor(part->valueDescriptor);
  deleteDescriptor(part->evaluationDescriptor);
  // The part goes last, since the releases above read its fields.
  vhclonememoryfragment_free(part);
}

KeyNode* vhCreateKeyDescList(KeyNode* list) {
  if (list == nullptr) vhinterr("vhCreateKeyDescList", 1);
  KeyNode* head = nullptr;
  KeyNode** tail = &head;
  for (KeyNode* part = list; part != nullptr; part = part->next) {
    // A part already cloned through another list is reused, so lists that share parts still share
    // them in the copy. Relinking it does no damage: the original has a single next, so both walks
    // write the same link.
    auto* copy = static_cast<KeyNode*>(vhclonedmemorymap_get_clone(part));
    if (copy == nullptr) copy = part->clone(part);
    *tail = copy;
    tail = &copy->next;
  }
  *tail = nullptr;
  return head;
}

KeyControl* vh_new_key_control(int32_t keySetCount) {
  auto* control = static_cast<KeyControl*>(vhgtmef(sizeof(KeyControl)));
  std::memset(control, 0, sizeof(KeyControl));
  // With no key sets each array still gets one cleared slot.
  const int64_t bytes = static_cast<int64_t>(sizeof(KeyNode*)) *
                        (keySetCount > 0 ? keySetCount : 1);
  KeyNode*** arrays[4] = {&control->parts, &control->compactParts,
                                    &control->inPlaceParts, &control->variableParts};
  for (KeyNode*** array : arrays) {
    *array = static_cast<KeyNode**>(vhgtmef(bytes));
    std::memset(*array, 0, static_cast<size_t>(bytes));
  }
  control->keySetCount = keySetCount;
  control->clone = &vh_clone_key_control;
  control->destroy = &vh_delete_key_control;
  return control;
}

KeyControl* vh_clone_key_control(KeyControl* control) {
  if (control == nullptr) return nullptr;
  if (auto* done = static_cast<KeyControl*>(vhclonedmemorymap_get_clone(control))) return done;
  auto* copy = static_cast<KeyControl*>(vhclonememoryfragment(control));
  // The copied control still points at the original's arrays until these four calls replace them.
  // Parts found in more than one array are cloned by the first call that meets them and looked up
  // by the later ones.
  copy->parts = cloneListArray(control->parts, control->keySetCount);
  copy->compactParts = cloneListArray(control->compactParts, control->keySetCount);
  copy->inPlaceParts = cloneListArray(control->inPlaceParts, control->keySetCount);
  copy->variableParts = cloneListArray(control->variableParts, control->keySetCount);
  return copy;
}

void vh_delete_key_control(KeyControl* control) {
  if (control == nullptr || !vhclonedmemorymap_is_clone(control)) return;
  deleteListArray(control->parts, control->keySetCount);
  deleteListArray(control->compactParts, control->keySetCount);
  deleteListArray(control->inPlaceParts, control->keySetCount);
  deleteListArray(control->variableParts, control->keySetCount);
  vhclonememoryfragment_free(control);
}

int32_t vh_count_nullable_parts(const KeyNode* list) {
  int32_t count = 0;
  for (; list != nullptr; list = list->next)
    if (list->nullKind != 0) ++count;
  return count;
}

void vh_merge_key_compare_items(KeyCompareItem* items, int32_t* count, uint32_t tieBreakCount,
                                int32_t recordDataStart) {
  const int32_t n = *count;
  // Tie-break items are taken to be the last ones in the array; they are copied through but never
  // merged.
  const int32_t mergeable = n - static_cast<int32_t>(tieBreakCount);
  auto qualifies = [&](int32_t i) {
    return i < mergeable && items[i].compareCode == kCmpBytes && items[i].nullKind == 0;
  };
  int32_t out = 0;
  int32_t i = 0;
  while (i < n) {
    // The run is a copy and out never passes i, so compacting in place overwrites only items
    // already read.
    KeyCompareItem run = items[i];
    int32_t j = i + 1;
    if (qualifies(i)) {
      int32_t end = run.offset + run.length;
      // The key slots and the record's data lie apart in a stored record (the slots' values
      // are copied into its key area, each by itself): a run never spans both.
      const bool inSlots = run.offset < recordDataStart;
      // Items merge only when they touch, share a direction and lie in the same area. Offset 0
      // length 4 and offset 4 length 2 become one item of length 6 when recordDataStart is 20, but
      // stay apart when it is 4.
      while (j < n && qualifies(j) && items[j].descending == run.descending &&
             items[j].offset == end && (items[j].offset < recordDataStart) == inSlots) {
        run.length += items[j].length;
        end = items[j].offset + items[j].length;
        ++j;
      }
    }
    items[out++] = run;
    i = j;
  }
  *count = out;
}

void vh_adjust_compare_codes(int32_t length, KeyCompareHeader* header) {
  if (vh_get_mpp_type() != 0) return;
  const int32_t adjustable = header->itemCount - static_cast<int32_t>(header->tieBreakCount);
  for (int32_t i = 0; i < adjustable; ++i) {
    KeyCompareItem& item = header->items[i];
    // An item is beyond when its end passes the record length. With a first item offset of 8,
    // offset 10 and length 4 the end is 22, so length 20 cuts it and length 22 does not.
    const bool beyond = length < header->firstItemOffset + item.offset + item.length;
    // The byte codes switch both ways, so the array can be adjusted again for another length. The
    // routine code moves one way only: once in-record, this pass leaves it so.
    if (item.compareCode == kCmpBytes || item.compareCode == kCmpMayBeCut)
      item.compareCode = beyond ? kCmpMayBeCut : kCmpBytes;
    else if (item.compareCode == kCmpRoutineFixed && !beyond)
      item.compareCode = kCmpRoutineInRecord;
  }
}
