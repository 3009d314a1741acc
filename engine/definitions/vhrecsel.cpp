// Record selections of a run; see vhrecsel.h.
#include "engine/definitions/vhrecsel.h"

#include <climits>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhcndin.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/records/vhoutfmt.h"
#include "engine/sort/vhsrtcore.h"

namespace {

constexpr int32_t kIncludeMatching = 0;
constexpr int32_t kIncludeAll = 1;
constexpr int kMsgOutOfSequenceInput = 495;  // OFSEQ
constexpr int kMsgTerminatedRun = 380;       // TERMI
// Marks an offset that has not been set yet; 0 could not serve, being a possible offset.
constexpr int32_t kGroupsNotPlaced = INT32_MIN;

RecordSelection* newSelection(int32_t groupCount) {
  auto* s = static_cast<RecordSelection*>(vhgtmef(sizeof(RecordSelection)));
  std::memset(s, 0, sizeof *s);
  // A negative count means no limit: the selection loop stops at exactly 0 and counts down just
  // from positive values.
  s->recordsLeft = -1;
  if (groupCount > 0) {
    // This reserves room; the selection's own groupCount stays 0 until addGroup fills the entries
    // one by one.
    s->groups = static_cast<SelectionGroup*>(vhgtmef(sizeof(SelectionGroup) * groupCount));
    std::memset(s->groups, 0, sizeof(SelectionGroup) * groupCount);
  }
  return s;
}

// One group: its action and the evaluation tree of its resolved condition (a named condition
// after the task checks; none for the catch-all group).
void addGroup(RecordSelection* s, ProcessingContext* side, const void* owner, int32_t action,
              void* condition) {
  // Takes the next reserved entry, so a selection must not get more groups than newSelection was
  // told.
  SelectionGroup& g = s->groups[s->groupCount++];
  g.action = action;
  if (action != kIncludeAll && condition != nullptr) {
    auto* named = static_cast<NamedCondition*>(condition);
    g.tree = vhcnini(side, owner, named->condition)->tree;
  }
  // Action 2 excludes. Once a group of another action exists, records that match no group are
  // dropped instead of kept.
  if (action != 2) s->anyInclude = 1;
}

// The number of the task's group that took record i of a batch: beside it, or in the record.
inline int32_t storedGroup(const RecordSelection* s, const char* record,
                           const int32_t* batchGroups, int32_t i) {
  // The array beside the batch wins over the number in the record. The number is copied out with
  // memcpy because its offset need not be aligned for an int32_t.
  if (batchGroups != nullptr) return batchGroups[i];
  int32_t group = 0;
  std::memcpy(&group, record + s->storedGroupOffset, sizeof group);
  return group;
}

}  // namespace

RecordSelection* vh_new_input_selection(ProcessingContext* side, OutputSelection* groups,
                                        int32_t always) {
  int32_t n = 0;
  for (OutputSelection* g = groups; g != nullptr; g = g->next) ++n;
  // Without groups there is nothing to decide, so no selection is made unless the caller asks for
  // an empty one.
  if (n == 0 && always == 0) return nullptr;
  RecordSelection* s = newSelection(n);
  for (OutputSelection* g = groups; g != nullptr; g = g->next) {
    addGroup(s, side, g, g->action, g->condition);
  }
  return s;
}

// Tells how many group numbers the records must carry, 0 when none are needed. Excluding groups
// add to the count, but their keys and reformatting do not matter.
int32_t vh_record_groups_numbered(const TaskDefinition* task) {
  int32_t groups = 0;
  bool ownKeys = false;
  bool reformat = false;
  for (const OutputSelection* g = task->taskSelections; g != nullptr; g = g->next) {
    ++groups;
    if (g->action == 2) continue;
    if (g->keys != nullptr) ownKeys = true;
    if (g->reformat != nullptr) reformat = true;
  }
  if (!ownKeys && !reformat) return 0;
  // With own keys, three groups give 3 and a single group gives 2; reformatting without own keys
  // gives 1.
  return ownKeys ? (groups > 1 ? groups : 2) : 1;
}

RecordSelection* vh_new_output_selection(ProcessingContext* side, SelectionItem* groups,
                                         double outputRecordCount, RecLevelProcInfo* source,
                                         int32_t storedGroups, int32_t testsSource) {
  int32_t n = 0;
  for (SelectionItem* g = groups; g != nullptr; g = g->nextSelection) ++n;
  // A null result stands for "pass everything on": no groups, no record limit, no stored group
  // numbers and no source tests.
  if (n == 0 && outputRecordCount < 0 && storedGroups == 0 && testsSource == 0) return nullptr;
  RecordSelection* s = newSelection(n);
  s->testsSource = testsSource != 0 ? 1 : 0;
  for (SelectionItem* g = groups; g != nullptr; g = g->nextSelection) {
    addGroup(s, side, g, g->action, g->condition);
    // addGroup has just raised groupCount, so the last entry is the group of this round. One
    // condition that tests the source is enough to make the whole selection track sources.
    if (vhcondition_tests_source(s->groups[s->groupCount - 1].tree)) s->testsSource = 1;
  }
  s->recordsLeft = outputRecordCount;
  // Both offsets stay unset until the two read functions below supply them. Selecting a batch that
  // needs one of them, and has no array beside it, fails.
  s->storedSourceOffset = kGroupsNotPlaced;
  s->source = source;
  s->storedGroups = storedGroups;
  s->storedGroupOffset = kGroupsNotPlaced;
  if (n > 0 && storedGroups != 0) {
    // A 1 marks a group without reformatting of its own: its records are reported under the task's
    // group number instead.
    s->byTaskGroup = static_cast<uint8_t*>(vhgtmef(n));
    int32_t i = 0;
    for (const SelectionItem* g = groups; g != nullptr; g = g->nextSelection, ++i) {
      s->byTaskGroup[i] = g->reformatItemCount > 0 && g->reformatItems != nullptr ? 0 : 1;
    }
  }
  return s;
}

void vh_output_selection_read_groups(RecordSelection* selection, int32_t offset) {
  if (selection->storedGroups != 0) selection->storedGroupOffset = offset;
}

void vh_output_selection_read_sources(RecordSelection* selection, int32_t offset) {
  if (selection->testsSource != 0) selection->storedSourceOffset = offset;
}

int32_t vh_output_selection_tests_source(const RecLevelProcInfo* output) {
  const auto* s = static_cast<const RecordSelection*>(output->recordSelection);
  return s != nullptr && s->testsSource != 0 ? 1 : 0;
}

uint16_t vh_output_selection_source(const RecordSelection* s, const char* record,
                                    const uint16_t* batchSources, int32_t i) {
  // Sources are looked up in the batch's array first, then in the record; 0 is returned when
  // neither has one. The record stores 32 bits, of which the low 16 are used.
  if (batchSources != nullptr) return batchSources[i];
  if (s->storedSourceOffset == kGroupsNotPlaced) return 0;
  int32_t source = 0;
  std::memcpy(&source, record + s->storedSourceOffset, sizeof source);
  return static_cast<uint16_t>(source);
}

// An open-addressed table from the address of each record kept of a batch to its position.
struct KeptSourceIndex {
  const char** addresses;   // capacity slots, null when free
  int32_t* positions;
  int32_t capacity;         // a power of two, at least twice the batch
  uint64_t batchNumber;     // the batch the table holds; 0 none
};

namespace {

// Multiplying spreads the address bits and the upper half of the product picks the slot, since
// aligned addresses share their lowest bits. The mask works as a remainder just because the
// capacity is a power of two.
uint32_t addressSlot(const char* address, int32_t capacity) {
  auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
  bits *= 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(bits >> 32) & static_cast<uint32_t>(capacity - 1);
}

// Rebuilds the whole table for the last batch kept; nothing carries over from the batch before
// except the memory.
void indexKeptRecords(RecordSelection* s) {
  if (s->keptIndex == nullptr) {
    s->keptIndex = static_cast<KeptSourceIndex*>(vhgtmef(sizeof(KeptSourceIndex)));
    std::memset(s->keptIndex, 0, sizeof(KeptSourceIndex));
  }
  KeptSourceIndex* index = s->keptIndex;
  // At most half of the slots are used, so probing soon meets a free one. With 600 records kept,
  // 1024 is less than 1200 and the capacity becomes 2048.
  if (index->capacity < 2 * s->lastKeptCount) {
    int32_t capacity = index->capacity > 0 ? index->capacity : 1024;
    while (capacity < 2 * s->lastKeptCount) capacity *= 2;
    // The old contents are not copied, because the table is filled anew below.
    if (index->addresses != nullptr) {
      vhfrmef(reinterpret_cast<void**>(&index->addresses));
      vhfrmef(reinterpret_cast<void**>(&index->positions));
    }
    index->addresses =
        static_cast<const char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * capacity));
    index->positions =
        static_cast<int32_t*>(vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * capacity));
    index->capacity = capacity;
  }
  std::memset(index->addresses, 0, sizeof(char*) * static_cast<size_t>(index->capacity));
  for (int32_t i = 0; i < s->lastKeptCount; ++i) {
    uint32_t slot = addressSlot(s->kept[i], index->capacity);
    // A taken slot moves the search on by one, wrapping at the end. An address kept twice gets two
    // slots, and a lookup finds the earlier position.
    while (index->addresses[slot] != nullptr) {
      slot = (slot + 1) & static_cast<uint32_t>(index->capacity - 1);
    }
    index->addresses[slot] = s->kept[i];
    index->positions[slot] = i;
  }
  index->batchNumber = s->batchNumber;
}

}  // namespace

// Answers for the batch last returned by vh_output_select, and needs that batch to have come with
// its sources. The table is built at the first question about a batch, so batches that nobody asks
// about cost nothing. The record must be the very pointer that was kept, not a copy.
uint16_t vh_output_selection_kept_source(RecordSelection* s, const char* record) {
  if (s->lastSources == nullptr || record == nullptr) reportInternalError(__FILE__, __LINE__);
  if (s->keptIndex == nullptr || s->keptIndex->batchNumber != s->batchNumber) {
    indexKeptRecords(s);
  }
  const KeptSourceIndex* index = s->keptIndex;
  uint32_t slot = addressSlot(record, index->capacity);
  for (int32_t probes = 0; probes < index->capacity; ++probes) {
    const char* address = index->addresses[slot];
    if (address == record) return s->lastSources[index->positions[slot]];
    // A free slot ends the search: the record would have been put there. Reaching it means that
    // the record was not in the batch.
    if (address == nullptr) break;
    slot = (slot + 1) & static_cast<uint32_t>(index->capacity - 1);
  }
  reportInternalError(__FILE__, __LINE__);
  return 0;
}

// The first group that takes the record decides, so the order of the groups matters. Returns the
// group's index, or -1 when the record is dropped.
int32_t vh_record_selection_decide(const RecordSelection* selection, const unsigned char* data,
                                   int32_t length, uint16_t sourceNumber,
                                   RecordInstance* instance, double recordNumber) {
  const ComparedRecord record{data, length, sourceNumber, instance, recordNumber};
  for (int32_t i = 0; i < selection->groupCount; ++i) {
    const SelectionGroup& g = selection->groups[i];
    if (g.action != kIncludeAll && vhcondition_evaluate(g.tree, &record, nullptr) == 0) continue;
    return g.action == kIncludeMatching || g.action == kIncludeAll ? i : -1;
  }
  // With nothing but excluding groups, a record that matches none of them is kept as group 0; with
  // an including group present it is dropped.
  return selection->anyInclude != 0 ? -1 : 0;
}

// Filters one batch. On return *batch points to an array owned by the selection, which the next
// call overwrites; the records themselves are not copied. Without a selection the batch passes
// unchanged and *groups is null.
void vh_output_select(RecLevelProcInfo* output, char*** batch, int32_t* count,
                      const int32_t** groups, const int32_t* batchGroups,
                      const uint16_t* batchSources) {
  *groups = nullptr;
  auto* s = static_cast<RecordSelection*>(output->recordSelection);
  if (s == nullptr) return;
  // The record limit was used up by earlier batches.
  if (s->recordsLeft == 0) {
    *count = 0;
    return;
  }
  // Records of this path reach the target without the number of the source they came from.
  if (s->testsSource != 0 && batchSources == nullptr &&
      s->storedSourceOffset == kGroupsNotPlaced) {
    if (s->sourcesForFields != 0) {
      vh_raise_not_built(
          "not built: delimited fields of sources whose delimiters differ in records the "
          "calling program releases");
    }
    vh_raise_not_built(
        "not built: source-name (ALIAS) tests in the selections of targets of records the "
        "calling program releases, of a tag sort or of a stage of a multi-process run");
  }
  if (*count > s->keptCapacity) {
    // Batches keep one size through a run: this happens once or twice.
    int32_t capacity = s->keptCapacity > 0 ? s->keptCapacity : 1024;
    while (capacity < *count) capacity *= 2;
    // The old arrays are freed without copying, since they hold just the previous batch's result.
    // A batch of 1500 gets a capacity of 2048.
    if (s->kept != nullptr) vhfrmef(reinterpret_cast<void**>(&s->kept));
    if (s->keptGroups != nullptr) vhfrmef(reinterpret_cast<void**>(&s->keptGroups));
    if (s->keptSources != nullptr) vhfrmef(reinterpret_cast<void**>(&s->keptSources));
    s->kept = static_cast<char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * capacity));
    s->keptGroups =
        static_cast<int32_t*>(vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * capacity));
    // Present just for selections that test sources; the loop below relies on the null pointer
    // otherwise.
    if (s->testsSource != 0) {
      s->keptSources =
          static_cast<uint16_t*>(vhgtmef(static_cast<int64_t>(sizeof(uint16_t)) * capacity));
    }
    s->keptCapacity = capacity;
  }
  SourceGeometry g{};
  vh_source_geometry(s->source, &g);
  char** records = *batch;
  // A batch the selection chain has routed just now: its decision stands for the group's.
  const SelectionChainRoutes* chain = s->chainRoutes;
  const int32_t* routes = nullptr;
  // The routes are used when they belong to this same array and count and have not been used yet.
  // Noting the routing number keeps an old decision from being applied to a later batch that
  // reuses the array.
  if (chain != nullptr && chain->batch == records && chain->count == *count &&
      chain->routing != s->routingTaken) {
    routes = chain->routes;
    s->routingTaken = chain->routing;
  }
  // (The chain's routing has opened the rows of its members' records.)
  if (routes == nullptr && s->groupCount > 0) vh_output_selection_open_rows(s, *count);
  if (s->storedGroups != 0 && batchGroups == nullptr &&
      s->storedGroupOffset == kGroupsNotPlaced) {
    vhinterr("VHRECSEL", 1);
  }
  int32_t kept = 0;
  // When the limit is reached inside a batch, the remaining records are dropped without being
  // tested.
  for (int32_t i = 0; i < *count && s->recordsLeft != 0; ++i) {
    int32_t group = 0;
    const uint16_t source =
        s->testsSource != 0 ? vh_output_selection_source(s, records[i], batchSources, i) : 0;
    if (routes != nullptr) {
      // A routed record belongs to this output when its route names it; it then keeps group 0.
      if (routes[i] != s->chainOutput) continue;
    } else if (s->groupCount > 0) {
      int32_t length = 0;
      const char* data = vh_record_data(g, records[i], &length);
      RecordInstance* instance =
          s->memo != nullptr
              ? vh_output_selection_bind(s, data, length, vh_record_separator(g, data))
              : nullptr;
      // The instance is reused from record to record, so the source must be set again for each.
      if (instance != nullptr) instance->inputIndex = source;
      group = vh_record_selection_decide(s, reinterpret_cast<const unsigned char*>(data), length,
                                         source, instance);
      if (group < 0) continue;
      if (s->byTaskGroup != nullptr && s->byTaskGroup[group] != 0) {
        // Task group numbers are placed behind the output's own: with three groups, task group 1
        // becomes 4. A number below groupCount thus means one of the output's own groups.
        group = s->groupCount + storedGroup(s, records[i], batchGroups, i);
      }
    } else if (s->storedGroups != 0) {
      group = storedGroup(s, records[i], batchGroups, i);
    }
    s->keptGroups[kept] = group;
    // The kept arrays are filled at the same index, so position i in each describes the same
    // record.
    if (s->keptSources != nullptr) s->keptSources[kept] = source;
    s->kept[kept++] = records[i];
    if (s->recordsLeft > 0) s->recordsLeft -= 1;
  }
  *batch = s->kept;
  *count = kept;
  // Sources are offered for later lookup just when the batch brought them along; otherwise
  // vh_output_selection_kept_source refuses to answer.
  s->lastSources = batchSources != nullptr ? s->keptSources : nullptr;
  s->lastKeptCount = kept;
  // The new number makes the address table of the previous batch stale.
  ++s->batchNumber;
  if (s->groupIndexes != 0) *groups = s->keptGroups;
}

// Attaches the shared value memo and the one record instance that is bound to each tested record
// in turn. It has to run before the first batch for conditions to use shared values.
void vh_output_selection_share_values(RecordSelection* selection, RecordValueMemo* memo) {
  selection->memo = memo;
  auto* instance = static_cast<RecordInstance*>(vhgtmef(sizeof(RecordInstance)));
  recordinstance_init(instance);
  instance->valueMemo = memo;
  selection->instance = instance;
}

void vh_output_selection_open_rows(RecordSelection* selection, int32_t count) {
  if (selection->memo != nullptr) vh_value_memo_open_rows(selection->memo, count);
}

// Points the selection's single instance at a record, after adding a memo row for it. The result
// is good until the next bind. Without a memo there is no instance and null is returned.
RecordInstance* vh_output_selection_bind(RecordSelection* selection, const char* data,
                                         int32_t length, const void* separator) {
  if (selection->memo == nullptr) return nullptr;
  vh_value_memo_add_row(selection->memo, data);
  RecordInstance* instance = selection->instance;
  instance->data = data;
  instance->length = length;
  recordinstance_bind_layout(instance, separator);
  return instance;
}

// Sets up two record slots, one for the previous record and one for the current. A slot holds the
// sequence bytes, two length bytes for variable records, then the data.
InputSequenceCheck* vh_new_input_sequence_check(int32_t mode, int32_t* faultWord,
                                                int32_t variable, int32_t longest,
                                                const char* name, int32_t nameLength,
                                                int32_t showRecords) {
  auto* c = static_cast<InputSequenceCheck*>(vhgtmef(sizeof(InputSequenceCheck)));
  std::memset(c, 0, sizeof *c);
  c->mode = mode;
  c->faultWord = faultWord;
  c->variable = variable != 0 ? 1 : 0;
  c->front = kSequenceBytes + (variable != 0 ? 2 : 0);
  // At least one byte is reserved, even when the longest record is given as 0.
  c->longest = longest > 0 ? longest : 1;
  c->slotSize = c->front + c->longest;
  // The hidden sequence bytes stay zero: records of equal keys compare equal.
  c->slots = static_cast<unsigned char*>(vhgtmef(2 * c->slotSize));
  std::memset(c->slots, 0, static_cast<size_t>(2 * c->slotSize));
  // No record has been seen yet, so the first one is stored without a comparison.
  c->previous = -1;
  c->name = name;
  c->nameLength = nameLength;
  c->showRecords = showRecords;
  return c;
}

// Makes room for a key area between the sequence bytes and the record. Call it before the first
// record: the slots are replaced without keeping their contents, and previous is not reset.
void vh_input_sequence_check_use_key_area(InputSequenceCheck* check, const KeyAreaPlan* area,
                                          const KeyCompareContext* keys) {
  check->area = area;
  check->keys = keys;
  check->front = kSequenceBytes + area->length + (check->variable != 0 ? 2 : 0);
  // Key values without a length of their own follow the record's bytes.
  int32_t within = 0;
  // Sets how much room the variable key section gets at first and how much it may ever take; both
  // go into the slot size or its later growth.
  vh_key_area_variable_set_up(area, check->variable, check->longest, &within,
                              &check->sectionLongest, &check->sectionMost);
  check->slotSize = check->front + check->longest + check->sectionLongest;
  vhfrmef(reinterpret_cast<void**>(&check->slots));
  check->slots = static_cast<unsigned char*>(vhgtmef(2 * check->slotSize));
  std::memset(check->slots, 0, static_cast<size_t>(2 * check->slotSize));
}

namespace {

// Makes both slots room for a variable key section of section bytes, at least twice what they
// held (up to the most); the previous record moves along whole (its slots count from its data).
void growSlots(InputSequenceCheck* check, int32_t section) {
  const int32_t longest =
      vh_key_area_variable_grown(section, check->sectionLongest, check->sectionMost);
  const int64_t size = check->front + check->longest + longest;
  // The old slotSize is still needed here to find the second slot, so it is updated after the
  // move.
  check->slots = vh_grow_key_area_slots(check->slots, 2, check->slotSize, size);
  check->slotSize = size;
  check->sectionLongest = longest;
}

}  // namespace

// Copies the record into the slot not holding its predecessor, in the form the compare routine
// expects, and compares the two. The first pair out of order is reported and ends the checking.
void vh_input_sequence_check(InputSequenceCheck* check, const unsigned char* data,
                             int32_t length, int32_t group, uint16_t source) {
  // Mode 0 means off, either from the start or since a fault was found.
  if (check->mode == 0) return;
  // A longer record is cut to the slot's room, so its bytes beyond that take no part in the check.
  if (length > check->longest) length = check->longest;
  // The slots take turns: previous -1 gives 0, then 0 gives 1 and 1 gives 0.
  const int32_t slot = check->previous == 0 ? 1 : 0;
  const bool sectioned = check->area != nullptr && check->area->variableCount > 0;
  if (sectioned) {
    // The size of the section is asked for first because growing may move the slots; pointers into
    // them are taken below.
    const int32_t section = vh_stage_key_area_variable(check->area, data, length, source);
    if (section > check->sectionLongest) growSlots(check, section);
  }
  unsigned char* at = check->slots + slot * check->slotSize + kSequenceBytes;
  // Kept because at moves on to the data, while the variable section is placed relative to both.
  unsigned char* keyArea = at;
  if (check->area != nullptr) {
    // The record's key area as the run builds it: its keys compare as they will in the sort.
    vh_build_key_area(check->area, at, data, length, source);
    vh_key_area_set_group(check->area, at, group);
    at += check->area->length;
  }
  if (check->variable != 0) {
    // The length is stored high byte first: 300 becomes 1 and 44.
    at[0] = static_cast<unsigned char>(length >> 8);
    at[1] = static_cast<unsigned char>(length);
    at += 2;
  }
  std::memcpy(at, data, static_cast<size_t>(length));
  // The variable section goes directly behind the record's bytes, so it is placed after they have
  // been copied.
  if (sectioned) vh_place_key_area_variable(check->area, keyArea, at, at + length);
  if (check->previous >= 0) {
    // Both pointers handed to the comparison stand at the record data, with the key area and
    // length bytes in front of them.
    const unsigned char* before = check->slots + check->previous * check->slotSize + check->front;
    const KeyCompareContext* keys =
        check->keys != nullptr ? check->keys : vhctx()->keyCompareContext;
    // Just a result above 0 is a fault, so records with equal keys may follow each other.
    if (keys != nullptr && vh_compare_records_by_keys(before, at, keys) > 0) {
      const int32_t mode = check->mode;
      // Switched off before the message is issued, so the fault is reported once. The mode was
      // saved above because mode 2 also raises message 380 to end the run.
      check->mode = 0;
      if (check->faultWord != nullptr) *check->faultWord = 1;
      // The record's text is an insert of the message just when showRecords is set; otherwise an
      // empty text of length 0 takes its place.
      vhperr(kMsgOutOfSequenceInput, 2, nullptr, 2, kInsertText, check->name, check->nameLength,
             kInsertText, check->showRecords != 0 ? data : reinterpret_cast<const unsigned char*>(""),
             check->showRecords != 0 ? length : 0);
      if (mode == 2) vhperr_raise(kMsgTerminatedRun, 1024, 0);
      return;
    }
  }
  // Renaming the slot is enough to make this record the predecessor of the next; nothing is
  // copied.
  check->previous = slot;
}
