// The key set-up of a run; see vhkyini.h.
#include "engine/definitions/vhkyini.h"

#include <algorithm>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhikdsc.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkyinf.h"
#include "engine/definitions/vhvarkey.h"
#include "engine/tasks/vhkeylay.h"

namespace {

constexpr int32_t kTaskCopy = 3;
constexpr int32_t kKyiniTaskAggregate = 5;
constexpr int32_t kOmitGroup = 2;

// Division rather than a bit mask lets the alignment be other than a power of two: 13 at 8 gives
// 16, and 10 at 12 gives 12. An alignment of 1 or less leaves the value as it is, which also keeps
// 0 out of the divisor.
int32_t roundUp(int32_t value, int32_t alignment) {
  if (alignment <= 1) return value;
  return (value + alignment - 1) / alignment * alignment;
}

int32_t inputCount(const TaskDefinition* task) {
  int32_t n = 0;
  for (const InputEntry* e = task->inputList.head; e != nullptr; e = e->next) ++n;
  return n;
}

bool isVariable(uint32_t kind) {
  return kind == kKeyPartVariable || kind == kKeyPartVariableNumberText ||
         kind == kKeyPartVariableCollated;
}

}  // namespace

// Works on copies, so the given list stays as it was. Bit parts count dataLength in bits and byte
// parts in bytes; pendingBits holds the bits used in a byte that is begun but not yet added to the
// total. An empty list gives null and 0 bytes.
KeyNode* vh_compact_key_parts(const KeyNode* list, int32_t* byteCount) {
  KeyNode* head = nullptr;
  KeyNode** tail = &head;
  KeyNode* lastBits = nullptr;
  int32_t bytes = 0;
  int32_t pendingBits = 0;
  int32_t variableEnd = 0;
  for (const KeyNode* part = list; part != nullptr; part = part->next) {
    // The skip comes before any bit handling, so a left-out part does not close a pending byte,
    // and bit parts on either side of it still pack together.
    if (part->kind == kKeyPartInputNumber || part->kind == kKeyPartGroupNumber ||
        part->kind == kKeyPartSequenceNumber)
      continue;
    KeyNode* copy = vh_new_key_part();
    // The copy is shallow: pointers such as valueDescriptor still refer to what the source part
    // refers to. Its next link must be cleared, or the new list would run on into the source list.
    std::memcpy(copy, part, sizeof(KeyNode));
    copy->next = nullptr;
    if (part->recordBitOffset > 0) {
      // keyBitOffset counts from 1. Bit parts of 3 and then 7 bits get offsets 1 and 4; the second
      // brings the total to 10, so one byte is added and 2 bits stay pending.
      copy->keyBitOffset = pendingBits + 1;
      copy->keyBitPadding = 0;
      const int32_t total = pendingBits + part->dataLength;
      bytes += total / 8;
      pendingBits = total % 8;
      lastBits = copy;
    } else {
      if (pendingBits > 0) {
        // A byte part closes the pending byte of the bit parts before it.
        lastBits->keyBitPadding = 8 - pendingBits;
        // The partly filled byte counts as a whole one. With 2 bits pending, the last bit part
        // gets a padding of 6, and the next bit part starts again at offset 1.
        bytes += 1;
        pendingBits = 0;
      }
      if (isVariable(part->kind)) {
        // The three variable kinds become one kind here, so a reader of the compact list has a
        // single variable case to handle.
        copy->kind = kKeyPartVariable;
        copy->keyLength = part->dataLength;
        const ProcessingDescriptor* d = part->valueDescriptor;
        const bool follows = d != nullptr && (d->kind == kDescDelimited ||
                                              d->kind == kDescEnclosed ||
                                              d->kind == kDescOccurrences);
        // A value read behind the earlier variable values takes the length that follows from
        // them; others their own length.
        const int32_t n = follows && part->dataLength < variableEnd ? variableEnd : part->dataLength;
        // With a first variable value of 20 bytes, a following delimited one of 5 counts 20 here,
        // while one without such a descriptor counts 5. The running variableEnd grows by the
        // part's own 5 in both cases.
        bytes += n;
        variableEnd += part->dataLength;
      } else {
        bytes += part->dataLength;
      }
    }
    *tail = copy;
    tail = &copy->next;
  }
  // A list that ends in bit parts has no byte part after it to close the last byte, so the same
  // padding is applied here.
  if (pendingBits > 0 && lastBits != nullptr) {
    lastBits->keyBitPadding = 8 - pendingBits;
    bytes += 1;
  }
  *byteCount = bytes;
  return head;
}

namespace {

// The key set of one key list: its parts, layout and compare items.
KeyControl* singleKeySet(TaskDefinition* task, KeyDefinition* keys, ProcessingContext* input,
                         ProcessingContext* compared, KeySetupSortControl* sortControl,
                         int32_t recordsInEntry, int32_t compactCopy, int32_t commonFields,
                         FieldDefinition* const* const* groupLists, int32_t shortSequence,
                         KeyCompareHeader** header) {
  // One set only, so the code below uses element 0 of the control's arrays; groupKeySets later
  // moves those elements to the group's index.
  KeyControl* control = vh_new_key_control(1);
  control->fillByte = static_cast<char>(input->keyFillByte);
  // The length prefix counts only when records lie in the entry. With it, 4 prefix bytes of the
  // control and tag processing, the prefix is 2 + 4 + 2 = 8 bytes.
  const int32_t prefix = (sortControl->lengthPrefix != 0 && recordsInEntry != 0 ? 2 : 0) +
                         sortControl->prefixLength + (sortControl->tagProcessing != 0 ? 2 : 0);
  if (compared->ioObject == nullptr || sortControl->hasRecordStorage == 0)
    control->noStorageCopy = 1;

  KeyInfoOptions options{};
  options.recordsInEntry = recordsInEntry;
  options.shortSequence = shortSequence;
  options.severalInputs = inputCount(task) > 1 || sortControl->processingRole != 0 ? 1 : 0;
  options.commonFields = commonFields;
  options.groupListCount = 0;
  options.groupLists = groupLists;
  KeyInfoResult info{};
  // Besides the part list, this call fills info. Its infos, compare codes, descending flags and
  // tie-break count feed the short-part marking, the item setup and the header below, so it has to
  // come first.
  KeyNode* parts = vhgkyin(task, keys, input, compared, &options, &info);
  // The list copy and the compact copy are both taken before the parts are marked and laid out
  // below. Moving them down would let them pick up what those steps change in the parts.
  if (sortControl->wantsPartListCopy != 0) sortControl->partListCopy = vhCreateKeyDescList(parts);
  if (compactCopy != 0) {
    int32_t bytes = 0;
    control->compactParts[0] = vh_compact_key_parts(parts, &bytes);
    int32_t count = 0;
    for (KeyNode* p = control->compactParts[0]; p != nullptr; p = p->next) ++count;
    control->compactCount = count;
  }
  vh_mark_short_key_parts(parts, compared, info.infos, info.compareCodes);

  KeyLayout layout{};
  vh_layout_key_parts(parts, 1, &layout);
  // Each variable slot takes 8 bytes, and 4 more are added once when there is at least one: 2
  // slots take 20 bytes, none take 0.
  int32_t variableSlotTotal = layout.variableSlots * 8;
  if (layout.variableSlots > 0) variableSlotTotal += 4;
  control->fixedLength = static_cast<uint32_t>(layout.nullStateLength + layout.slotLength);
  control->nullStateLength = layout.nullStateLength;
  control->variableMaximum = layout.variableMaximum;
  control->hasVariableParts = layout.variableSlots > 0 ? 1 : 0;
  const int32_t nullable = vh_count_nullable_parts(parts);
  control->hasNullableParts = nullable > 0 ? 1 : 0;

  const int32_t variableEntry = sortControl->variableEntry != 0 ? 2 : 0;
  KeyItemSetup setup{};
  // The entry is laid out as optional 2-byte field, null states, fixed slots, variable slots,
  // prefix, record data. With 2, 1, 12, 20 and 4 bytes, the slots start at 3, the variable slots
  // at 15 and the record data at 39. The header's entryKeyLength below subtracts the same amounts,
  // so a change here must be made there too.
  setup.slotStart = variableEntry + layout.nullStateLength;
  setup.variableSlotStart = setup.slotStart + layout.slotLength;
  setup.recordDataStart = setup.variableSlotStart + variableSlotTotal + prefix;
  setup.variableEntryLength = variableEntry;
  setup.tieBreakCount = static_cast<uint32_t>(info.tieBreakCount);
  // Edited-numeric items read their values with the invocation's decimal and grouping characters.
  setup.digitTable = vh_new_numeric_text_area();
  setup.singleKeySet = 1;
  setup.processingRole = sortControl->processingRole;
  setup.joinSide = task->joinSideTask;
  setup.commonFields = commonFields;
  setup.compareCodes = info.compareCodes;
  setup.descending = info.descending;
  setup.infos = info.infos;
  control->parts[0] = parts;
  KeyItemResult items{};
  vhikdsc(&control->parts[0], &setup, control, &items);
  control->inPlaceParts[0] = items.inPlaceParts;
  control->variableParts[0] = items.variableParts;
  if (items.inPlaceParts != nullptr) control->hasInPlaceParts = 1;
  // The flag is only ever set here, not cleared, so when several group sets are built one after
  // another, one set that needs a routine is enough.
  if (items.routineCompare != 0) sortControl->routineCompare = 1;

  auto* h = static_cast<KeyCompareHeader*>(vhgtmef(sizeof(KeyCompareHeader)));
  std::memset(h, 0, sizeof *h);
  h->fillByte = control->fillByte;
  h->tieBreakCount = static_cast<uint32_t>(info.tieBreakCount);
  h->nullableCount = static_cast<uint32_t>(nullable);
  h->items = items.items;
  h->itemCount = static_cast<int16_t>(items.itemCount);
  h->firstItemOffset = items.itemCount > 0 ? items.items[0].offset : 0;
  control->firstItemOffset = h->firstItemOffset;
  // This is the distance from the start of the record data to the first item. In the layout
  // example above, a first item at 43 gives 43 - 2 - 4 - 13 - 20 = 4.
  h->entryKeyLength = h->firstItemOffset - variableEntry - prefix -
                      static_cast<int32_t>(control->fixedLength) - variableSlotTotal;
  // Items are made relative to the first one, whose own offset becomes 0: with a first item at 43,
  // one at 50 becomes 7. A null offset is moved by the same base and turns negative when it lies
  // before the first item. The marker -1 becomes 0 and must be tested first, or it would be
  // shifted like a real offset.
  for (int32_t i = 0; i < items.itemCount; ++i) {
    KeyCompareItem& item = items.items[i];
    item.offset -= h->firstItemOffset;
    if (item.nullOffset == -1)
      item.nullOffset = 0;
    else if (item.nullKind != 0)
      item.nullOffset -= h->firstItemOffset;
  }
  control->codedExtent = roundUp(control->codedExtent, sortControl->alignment);
  *header = h;
  return control;
}

// Keys of records that carry their group numbers: with several key sets one set per group (the
// task's keys for a group without keys of its own; none for an omit group) under one control
// whose single compare item (code 18, over the longest record) compares through them; else the
// task's key set, marked for group numbers.
KeyControl* groupKeySets(TaskDefinition* task, ProcessingContext* input,
                         ProcessingContext* compared, KeySetupSortControl* sortControl,
                         int32_t keySets, int32_t recordsInEntry, int32_t compactCopy,
                         int32_t commonFields, FieldDefinition* const* const* groupLists,
                         int32_t shortSequence, KeyCompareHeader** header) {
  int32_t count = 0;
  for (const OutputSelection* g = task->taskSelections; g != nullptr; g = g->next) ++count;
  auto* sets = static_cast<KeyGroupSets*>(vhgtmef(sizeof(KeyGroupSets)));
  *sets = KeyGroupSets{count, nullptr, nullptr};
  // Keys on an omit group do not count, because that group gets no key set below.
  bool ownKeys = false;
  for (const OutputSelection* g = task->taskSelections; g != nullptr; g = g->next) {
    if (g->keys != nullptr && g->action != kOmitGroup) ownKeys = true;
  }
  // Without several key sets or a group that has its own keys, one set serves all groups. The sets
  // object then carries the group count and two null arrays, so code that reads groupCompare must
  // not take the arrays as present.
  if (keySets <= 1 || !ownKeys) {
    KeyControl* control = singleKeySet(task, task->keys, input, compared, sortControl,
                                       recordsInEntry, compactCopy, commonFields, groupLists,
                                       shortSequence, header);
    control->groupCompare = sets;
    return control;
  }
  // Both arrays hold one 8-byte pointer per group, in the order of the task's selection list.
  sets->headers = static_cast<KeyCompareHeader**>(vhgtmef(8LL * count));
  sets->controls = static_cast<KeyControl**>(vhgtmef(8LL * count));
  KeyControl* control = vh_new_key_control(count);
  control->fillByte = static_cast<char>(input->keyFillByte);
  int32_t g = 0;
  // The index advances in the loop header, so a skipped omit group still uses up its position, and
  // g stays equal to the group's place in the list.
  for (OutputSelection* group = task->taskSelections; group != nullptr; group = group->next, ++g) {
    sets->headers[g] = nullptr;
    sets->controls[g] = nullptr;
    if (group->action == kOmitGroup) continue;
    KeyDefinition* keys = group->keys != nullptr ? group->keys : task->keys;
    KeyControl* set = singleKeySet(task, keys, input, compared, sortControl, recordsInEntry,
                                   compactCopy, commonFields, groupLists, shortSequence,
                                   &sets->headers[g]);
    sets->controls[g] = set;
    // Only the pointers move: the combined control and the group's own control refer to the same
    // part lists.
    control->parts[g] = set->parts[0];
    control->compactParts[g] = set->compactParts[0];
    control->inPlaceParts[g] = set->inPlaceParts[0];
    control->variableParts[g] = set->variableParts[0];
    // The combined sizes are the largest of the groups, so that one entry size holds any group's
    // key: coded extents of 24 and 40 give 40. Each extent was already rounded to the alignment,
    // so the maximum needs no new rounding.
    control->compactCount = std::max(control->compactCount, set->compactCount);
    control->unpaddedExtent = std::max(control->unpaddedExtent, set->unpaddedExtent);
    control->codedExtent = std::max(control->codedExtent, set->codedExtent);
    control->routineExtent = std::max(control->routineExtent, set->routineExtent);
    control->nullStateLength = std::max(control->nullStateLength, set->nullStateLength);
    control->variableMaximum = std::max(control->variableMaximum, set->variableMaximum);
    control->fixedLength = std::max(control->fixedLength, set->fixedLength);
    // A property that holds for one group holds for the combined control.
    control->hasInPlaceParts |= set->hasInPlaceParts;
    control->convertedKey |= set->convertedKey;
    control->hasVariableParts |= set->hasVariableParts;
    control->hasNullableParts |= set->hasNullableParts;
    control->noStorageCopy |= set->noStorageCopy;
  }
  control->groupCompare = sets;
  // The one item of the key: every group's records compared through their group's items.
  auto* item = static_cast<KeyCompareItem*>(vhgtmef(sizeof(KeyCompareItem)));
  std::memset(item, 0, sizeof *item);
  item->compareCode = kCmpRoutineFixed;
  item->length = compared->maximumRecordLength;
  // The routine gets all groups' headers and controls through this pointer. The combined header's
  // tie-break count, nullable count and entry key length stay 0; the real values are in each
  // group's own header.
  item->routineParameter = sets;
  auto* h = static_cast<KeyCompareHeader*>(vhgtmef(sizeof(KeyCompareHeader)));
  std::memset(h, 0, sizeof *h);
  h->fillByte = control->fillByte;
  h->items = item;
  h->itemCount = 1;
  *header = h;
  return control;
}

}  // namespace

KeyControl* vhkyini(TaskDefinition* task, ProcessingContext* input, ProcessingContext* compared,
                    KeySetupSortControl* sortControl, int32_t recordGroups, int32_t keySets,
                    int32_t recordsInEntry, int32_t compactCopy, int32_t commonFields,
                    FieldDefinition* const* const* groupLists, int32_t shortSequence,
                    KeyCompareHeader** header) {
  *header = nullptr;
  if (task->taskType == kTaskCopy || task->taskType == kKyiniTaskAggregate) return nullptr;
  if (recordGroups != 0) {
    // The sort control has room for one part-list copy, and each singleKeySet call would store its
    // own there, so the combination with several key sets is reported as an internal error.
    if (keySets > 1 && sortControl->wantsPartListCopy != 0) vhinterr("vhkyini", 1);
    return groupKeySets(task, input, compared, sortControl, keySets, recordsInEntry,
                        compactCopy, commonFields, groupLists, shortSequence, header);
  }
  return singleKeySet(task, task->keys, input, compared, sortControl, recordsInEntry,
                      compactCopy, commonFields, groupLists, shortSequence, header);
}
