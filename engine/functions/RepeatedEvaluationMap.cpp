// Repeated evaluation maps; see RepeatedEvaluationMap.h.
#include "engine/functions/RepeatedEvaluationMap.h"

#include <climits>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhcndin.h"
#include "engine/functions/VHFunctionNode.h"

namespace {

// Counts how often each cacheable value and condition would be evaluated for one record, then lays
// out a cache for the keys counted more than once. The base walker recurses through virtual visit
// methods, so the counting subclass sees nested values and conditions as well as top-level ones.
// Its counts go through buildTable, which assigns entries and bits, and allocateMap, which copies
// both tables into one zeroed block. A finished map can be copied, merged, cleared between
// records, or exposed as a value memo that shares its memory.
constexpr std::uint64_t kSaturated = ~std::uint64_t{0};
constexpr std::uint64_t kLargeSubtree = 1000;

// Compares against the room left above b before adding, so the sum cannot wrap: with a two below
// the maximum and b = 5 the result is the maximum, not 2.
std::uint64_t addSaturating(std::uint64_t a, std::uint64_t b) {
  return a > kSaturated - b ? kSaturated : a + b;
}

std::int32_t keyOfValue(const ProcessingDescriptor* value) {
  return value->memoIndex > 0 ? value->memoIndex : 0;
}

// The companion word is unsigned; one above INT32_MAX becomes key 0, which is walked but not
// counted, instead of turning into a negative key.
std::int32_t keyOfCondition(const ConditionEvalNode* condition) {
  return condition->companion <= static_cast<std::uint32_t>(INT32_MAX)
             ? static_cast<std::int32_t>(condition->companion)
             : 0;
}

// A slot table built from a count map, in the ordinary heap until it is copied into a map.
struct TemporaryTable {
  std::int32_t slotCount = 0;
  RepeatedEvaluationSlot* slots = nullptr;
  std::int32_t bitmapBytes = 0;
  std::int32_t entryCount = 0;
  // allocateMap copies the slots, so they can go as soon as the build returns.
  ~TemporaryTable() { delete[] slots; }
};

// Turns the sparse count map into a dense array indexed by key. Gaps between keys cost a slot
// each, so the array's size follows the largest key and not the number of keys.
void buildTable(const CollectEvalInfoAction::CountMap& counts, TemporaryTable* table) {
  if (counts.empty()) return;
  // The map is ordered, so its last element holds the largest key. INT32_MAX is refused because
  // the slot count, one more than the key, would overflow.
  const std::int32_t largest = counts.rbegin()->first;
  if (largest == INT32_MAX || largest < 0) reportInternalError("RepeatedEvaluationMap", 1115);
  table->slotCount = largest + 1;
  table->slots = new RepeatedEvaluationSlot[static_cast<size_t>(table->slotCount)];
  // Keys absent from the counts keep entry -1 and mask 0; the value memo's bit search depends on
  // that zero mask to stop at once.
  for (std::int32_t i = 0; i < table->slotCount; ++i) table->slots[i] = {-1, 0, 0, 0};
  std::uint64_t sum = 0;
  std::uint64_t keys = 0;
  std::int32_t byte = 0;
  std::int32_t bit = 0;
  bool started = false;
  for (const auto& [key, count] : counts) {
    RepeatedEvaluationSlot& slot = table->slots[key];
    slot.count = static_cast<std::uint8_t>(count > 255 ? 255 : count);
    // Cached keys take entries and bits in ascending key order, high bit first. The third one gets
    // entry 2, byte 0, mask 32; the ninth gets entry 8, byte 1, mask 128.
    if (count > 1) {
      // The slot stores its byte offset in 16 bits, so a larger offset would be cut off and two
      // keys would share a bit.
      if (byte > 65535) reportInternalError("RepeatedEvaluationMap", 1170);
      slot.entryIndex = table->entryCount++;
      slot.byteOffset = static_cast<std::uint16_t>(byte);
      slot.mask = static_cast<std::uint8_t>(128 >> bit);
      started = true;
      if (++bit == 8) {
        bit = 0;
        ++byte;
        started = false;
      }
    }
    sum = addSaturating(sum, count);
    ++keys;
  }
  // A partly filled last byte still has to be counted. Eight cached keys leave byte = 1 with
  // nothing started, giving 1 byte; nine leave byte = 1 started, giving 2.
  table->bitmapBytes = byte + (started ? 1 : 0);
  // The sum is the divisor of the ratio below, so it must not be zero.
  if (sum == 0) reportInternalError("RepeatedEvaluationMap", 1190);
  // With 10 keys and 11 evaluations the ratio is about 0.91 and the table caches nothing; 9 keys
  // and 10 evaluations give exactly the limit and keep the cache. Dropping resets the entries and
  // the bitmap size but leaves counts, offsets and masks in the slots, so a reader must test
  // entryIndex and not the mask, while a merge can still use the counts.
  if (static_cast<double>(keys) / static_cast<double>(sum) > 0.9) {
    table->entryCount = 0;
    table->bitmapBytes = 0;
    for (std::int32_t i = 0; i < table->slotCount; ++i) table->slots[i].entryIndex = -1;
  }
}

size_t roundUp8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// One block for both tables, their slots and bitmaps (the bitmaps in whole 8-byte words, so that
// value extraction's memo reads them as words), and the entry arrays.
RepeatedEvaluationMap* allocateMap(std::int32_t valueSlots, const RepeatedEvaluationSlot* values,
                                   std::int32_t valueBitmap, std::int32_t valueEntries,
                                   std::int32_t conditionSlots,
                                   const RepeatedEvaluationSlot* conditions,
                                   std::int32_t conditionBitmap, std::int32_t conditionEntries) {
  // Each part is rounded up to 8 bytes so that the next one starts on an 8-byte offset. The order
  // is head, value slots, condition slots, value bits, condition bits, and the pointer steps below
  // must follow it.
  const size_t head = roundUp8(sizeof(RepeatedEvaluationMap));
  const size_t valueSlotBytes = roundUp8(sizeof(RepeatedEvaluationSlot) * valueSlots);
  const size_t conditionSlotBytes = roundUp8(sizeof(RepeatedEvaluationSlot) * conditionSlots);
  const size_t valueBits = roundUp8(static_cast<size_t>(valueBitmap));
  const size_t conditionBits = roundUp8(static_cast<size_t>(conditionBitmap));
  const size_t total = head + valueSlotBytes + conditionSlotBytes + valueBits + conditionBits;
  auto* block = static_cast<unsigned char*>(vhgtmef(static_cast<std::int64_t>(total)));
  // Zeroing marks every key as not computed and leaves the entries pointers null for tables
  // without entries, which is what repeatedevaluationmap_free tests.
  std::memset(block, 0, total);
  auto* map = reinterpret_cast<RepeatedEvaluationMap*>(block);
  unsigned char* at = block + head;
  map->values.slotCount = valueSlots;
  map->values.slots = reinterpret_cast<RepeatedEvaluationSlot*>(at);
  // An empty table may come with a null slot pointer, which must not reach memcpy even for zero
  // bytes.
  if (valueSlots > 0) std::memcpy(at, values, sizeof(RepeatedEvaluationSlot) * valueSlots);
  at += valueSlotBytes;
  map->conditions.slotCount = conditionSlots;
  map->conditions.slots = reinterpret_cast<RepeatedEvaluationSlot*>(at);
  if (conditionSlots > 0) {
    std::memcpy(at, conditions, sizeof(RepeatedEvaluationSlot) * conditionSlots);
  }
  at += conditionSlotBytes;
  map->values.bitmapBytes = valueBitmap;
  map->values.bitmap = at;
  at += valueBits;
  map->conditions.bitmapBytes = conditionBitmap;
  map->conditions.bitmap = at;
  map->values.entryCount = valueEntries;
  // The entries live in their own allocation outside the block, so they have to be freed
  // separately.
  if (valueEntries > 0) {
    const size_t bytes = sizeof(ValueMemoEntry) * static_cast<size_t>(valueEntries);
    map->values.entries = vhgtmef(static_cast<std::int64_t>(bytes));
    std::memset(map->values.entries, 0, bytes);
  }
  map->conditions.entryCount = conditionEntries;
  if (conditionEntries > 0) {
    const size_t bytes = sizeof(std::int32_t) * static_cast<size_t>(conditionEntries);
    map->conditions.entries = vhgtmef(static_cast<std::int64_t>(bytes));
    std::memset(map->conditions.entries, 0, bytes);
  }
  return map;
}

// Recovers counts from a finished map. Slots store at most 255, so a key counted 300 times in each
// of two maps sums to 510. Zero slots are skipped because they are gaps, and adding them would
// inflate the number of keys in the caching ratio.
void addCapped(const RepeatedEvaluationTable& table, CollectEvalInfoAction::CountMap* counts) {
  for (std::int32_t key = 0; key < table.slotCount; ++key) {
    const std::uint8_t count = table.slots[key].count;
    if (count == 0) continue;
    (*counts)[key] = addSaturating((*counts)[key], count);
  }
}

}  // namespace

// ---- walking ----

void VHIntFieldInfoAction::walkValue(ProcessingDescriptor* value) {
  // Visits a child that must exist; the second argument is only the number reported when it is
  // null. Going through visitValue, not walkValue, is what lets an override count the child.
  auto child = [&](int slot, int line) {
    ProcessingDescriptor* inner = value->slot[slot].descriptor;
    if (inner == nullptr) reportInternalError("VHIntFieldInfoAction", line);
    visitValue(inner);
  };
  switch (value->kind) {
    case kDescRecordField:
    case kDescConstant:
    case kDescDelimited:
    case kDescReportLine:
    case kDescRecordNumber:
    case kDescIndicator:
    case kDescEnclosed:
    case kDescCodeBaseValue:
    case kDescNull:
    case kDescFlaggedConstant:
    case kDescBySource:
      return;
    case kDescConverted: return child(kConvSlotChild, 66);
    case kDescConditional:
      // The condition may be absent, but both value slots must be filled. Both are walked whatever
      // the condition would yield, so the counts cover either outcome.
      if (value->slot[0].pointer != nullptr) {
        visitCondition(static_cast<ConditionEvalNode*>(value->slot[0].pointer));
      }
      child(1, 88);
      return child(2, 91);
    case kDescFunction: return child(kFuncSlotChild, 103);
    case kDescFitted: return child(2, 118);
    case kDescCut: return child(1, 129);
    case kDescNumberText: return child(2, 145);
    case kDescTerminated: return child(1, 156);
    case kDescCopied: return child(1, 167);
    case kDescEditedFromText: return child(0, 178);
    case kDescNumericText: return child(0, 189);
    case kDescTextRoutine: return child(1, 200);
    case kDescNormalised: return child(0, 225);
    case kDescScaledDigits: return child(0, 239);
    case kDescTwoStep: return child(10, 262);
    case kDescOccurrences: return child(0, 278);
    case kDescRegex: return child(0, 290);
    case kDescArithmetic:
      child(0, 301);
      if (value->slot[2].descriptor != nullptr) visitValue(value->slot[2].descriptor);
      return;
    case kDescSubstring: return child(0, 319);
    case kDescJoinSide: return child(0, 320);
    case kDescDateReformat: return child(kDateSlotChild, 321);
    case kDescCountPlaced: return child(0, 322);
    case kDescNotNullFlag:
      if (value->slot[0].descriptor != nullptr) visitValue(value->slot[0].descriptor);
      return;
    case kDescFunctionValue: {
      VHFunctionNode* node = vhfunction_node_of(value);
      for (std::int32_t i = 0; i < node->argumentValues.count(); ++i) {
        if (node->argumentValues[i] != nullptr) visitValue(node->argumentValues[i]);
      }
      return;
    }
    // A kind missing from this switch stops the run, so a new descriptor kind needs a case here
    // that visits its children.
    default:
      reportInternalError("VHIntFieldInfoAction", 372);
  }
}

// The type behind the first pointer depends on the kind: a condition for and/or, a comparison for
// a leaf, a negation record for not. The casts are right only while kind and pointer agree.
void VHIntFieldInfoAction::walkCondition(ConditionEvalNode* condition) {
  switch (condition->kind) {
    case kEvalAnd:
    case kEvalOr:
      if (condition->first == nullptr) reportInternalError("VHIntFieldInfoAction", 426);
      visitCondition(static_cast<ConditionEvalNode*>(condition->first));
      if (condition->second == nullptr) reportInternalError("VHIntFieldInfoAction", 432);
      visitCondition(condition->second);
      return;
    case kEvalLeaf: {
      auto* operand = static_cast<ComparisonNode*>(condition->first);
      if (operand == nullptr) reportInternalError("VHIntFieldInfoAction", 398);
      visitConditionOperand(operand, 1);
      visitConditionOperand(operand, 2);
      return;
    }
    case kEvalNot: {
      auto* negation = static_cast<ConditionNegation*>(condition->first);
      if (negation == nullptr || negation->negated == nullptr) {
        reportInternalError("VHIntFieldInfoAction", 411);
      }
      visitCondition(negation->negated);
      return;
    }
    default:
      reportInternalError("VHIntFieldInfoAction", 439);
  }
}

void VHIntFieldInfoAction::visitValue(ProcessingDescriptor* value) { walkValue(value); }

void VHIntFieldInfoAction::visitCondition(ConditionEvalNode* condition) { walkCondition(condition); }

// Only an extracted side holds a descriptor to walk. Other sides are skipped before the null test,
// so their value may be null.
void VHIntFieldInfoAction::visitConditionOperand(ComparisonNode* operand, std::int32_t side) {
  if (side != 1 && side != 2) reportInternalError("VHIntFieldInfoAction", 468);
  const std::uint32_t kind = side == 1 ? operand->leftKind : operand->rightKind;
  const void* value = side == 1 ? operand->leftValue : operand->rightValue;
  if (kind != kSideExtracted) return;
  if (value == nullptr) reportInternalError("VHIntFieldInfoAction", 481);
  visitValue(const_cast<ProcessingDescriptor*>(static_cast<const ProcessingDescriptor*>(value)));
}

void VHIntFieldInfoAction::visitExpression(EvaluationExpression* expression) {
  if (expression->condition != nullptr) visitCondition(expression->condition);
  if (expression->value == nullptr) reportInternalError("VHIntFieldInfoAction", 511);
  visitValue(expression->value);
  if (expression->secondValue != nullptr) visitValue(expression->secondValue);
}

void VHIntFieldInfoAction::visitItemTable(EvaluationItemTable* table, std::int32_t) {
  for (std::int32_t i = 0; i < table->count; ++i) {
    EvaluationItem& item = table->items[i];
    if (item.kind != 1) continue;
    if (item.value == nullptr) reportInternalError("VHIntFieldInfoAction", 550);
    visitValue(item.value);
  }
}

// A null table is an internal error, whereas a null value in the second loop is simply passed
// over.
void VHIntFieldInfoAction::visitList(EvaluationList* list) {
  for (std::int32_t i = 0; i < list->tableCount; ++i) {
    if (list->tables[i] == nullptr) reportInternalError("VHIntFieldInfoAction", 583);
    visitItemTable(list->tables[i], i);
  }
  for (std::int32_t i = 0; i < list->valueCount; ++i) {
    if (list->values[i] != nullptr) visitValue(list->values[i]);
  }
}

void VHIntFieldInfoAction::visitOwner(EvaluationOwner* owner) {
  if (owner->expression != nullptr) visitExpression(owner->expression);
}

// ---- counting ----

CollectEvalInfoAction::~CollectEvalInfoAction() {
  // The recorded sub-tree counts belong to their entries; entries without a recording hold null,
  // which delete accepts.
  for (auto* counts : {&values_, &conditions_}) {
    for (auto& [key, entry] : *counts) {
      delete entry.subValues;
      delete entry.subConditions;
    }
  }
}

// Counts one visit of a key, then either walks its sub-tree or replays it. The first walk measures
// the size, a second walk of a large sub-tree records what it adds, and later visits add that
// record. A key met 10 times with 1500 visits beneath it is thus walked twice and replayed 8
// times.
template <class Walk>
void CollectEvalInfoAction::count(std::map<std::int32_t, CountEntry>* counts, std::int32_t key,
                                  Walk walk) {
  // Without a usable key the node itself is not counted, but its children may have keys, so the
  // walk still takes place.
  if (key <= 0) {
    walk();
    return;
  }
  CountEntry& entry = (*counts)[key];
  entry.count = addSaturating(entry.count, 1);
  visits_ = addSaturating(visits_, 1);
  // Both recordings are set together after the second walk, so testing one is enough.
  if (entry.subValues != nullptr) {
    // A large sub-tree met before: its recorded contribution instead of another walk.
    std::uint64_t added = 0;
    for (const auto& [k, c] : *entry.subValues) {
      values_[k].count = addSaturating(values_[k].count, c);
      added = addSaturating(added, c);
    }
    for (const auto& [k, c] : *entry.subConditions) {
      conditions_[k].count = addSaturating(conditions_[k].count, c);
      added = addSaturating(added, c);
    }
    // Replayed visits are added to the total as if walked; otherwise an enclosing sub-tree would
    // measure too small and might not be marked large.
    visits_ = addSaturating(visits_, added);
    return;
  }
  const bool record = entry.large != 0;
  // Taken after the key's own visit was added, so the difference, like the snapshots below, covers
  // only what lies beneath the key. A replay therefore adds the key's own visit separately.
  const std::uint64_t before = visits_;
  CountMap valuesBefore;
  CountMap conditionsBefore;
  if (record) {
    valuesBefore = valueCounts();
    conditionsBefore = conditionCounts();
  }
  walks_[key] += 1;
  walk();
  // The walk may have added entries: the reference is found again.
  CountEntry& after = (*counts)[key];
  if (!record) {
    // 1000 visits beneath the key mark it large, so its next visit records; with 999 it is walked
    // again each time.
    if (visits_ - before >= kLargeSubtree) after.large = 1;
    return;
  }
  // Keeps just the keys whose count grew during the walk: a key at 3 before and 8 after is
  // recorded with 5, and a key new since the snapshot with its whole count.
  auto delta = [](const std::map<std::int32_t, CountEntry>& now, const CountMap& then) {
    auto* out = new CountMap();
    for (const auto& [k, c] : now) {
      auto old = then.find(k);
      const std::uint64_t was = old != then.end() ? old->second : 0;
      if (c.count > was) (*out)[k] = c.count - was;
    }
    // Counting only adds keys, so a key of the snapshot that is gone means the maps were damaged.
    for (const auto& [k, c] : then) {
      if (now.find(k) == now.end()) reportInternalError("RepeatedEvaluationMap", 925);
      (void)c;
    }
    return out;
  };
  after.subValues = delta(values_, valuesBefore);
  after.subConditions = delta(conditions_, conditionsBefore);
}

void CollectEvalInfoAction::visitValue(ProcessingDescriptor* value) {
  count(&values_, keyOfValue(value), [&] { walkValue(value); });
}

void CollectEvalInfoAction::visitCondition(ConditionEvalNode* condition) {
  count(&conditions_, keyOfCondition(condition), [&] { walkCondition(condition); });
}

CollectEvalInfoAction::CountMap CollectEvalInfoAction::valueCounts() const {
  CountMap out;
  for (const auto& [key, entry] : values_) out[key] = entry.count;
  return out;
}

CollectEvalInfoAction::CountMap CollectEvalInfoAction::conditionCounts() const {
  CountMap out;
  for (const auto& [key, entry] : conditions_) out[key] = entry.count;
  return out;
}

std::uint64_t CollectEvalInfoAction::getWalks(std::int32_t key) const {
  auto found = walks_.find(key);
  return found != walks_.end() ? found->second : 0;
}

RepeatedEvaluationMap* CollectEvalInfoAction::makeMap() const {
  return repeatedevaluationmap_build(valueCounts(), conditionCounts());
}

// ---- maps ----

RepeatedEvaluationMap* repeatedevaluationmap_build(const CollectEvalInfoAction::CountMap& values,
                                                   const CollectEvalInfoAction::CountMap& conditions) {
  TemporaryTable valueTable;
  TemporaryTable conditionTable;
  buildTable(values, &valueTable);
  buildTable(conditions, &conditionTable);
  // Null is returned only when both tables cache nothing, and the counts are then lost to a later
  // merge. If one table caches, the other still gets its slots and counts.
  if (valueTable.entryCount == 0 && conditionTable.entryCount == 0) return nullptr;
  return allocateMap(valueTable.slotCount, valueTable.slots, valueTable.bitmapBytes,
                     valueTable.entryCount, conditionTable.slotCount, conditionTable.slots,
                     conditionTable.bitmapBytes, conditionTable.entryCount);
}

void evaluationinfo_collect(EvaluationOwner* owner) {
  CollectEvalInfoAction action;
  action.visitOwner(owner);
  owner->map = action.makeMap();
}

void evaluationinfo_collect_list(EvaluationList* list) {
  CollectEvalInfoAction action;
  action.visitList(list);
  list->map = action.makeMap();
}

// Passes on the slots and sizes but not the bitmap or entries, so the copy starts with nothing
// computed and shares no memory with its source.
RepeatedEvaluationMap* repeatedevaluationmap_copy(const RepeatedEvaluationMap* map) {
  if (map == nullptr) return nullptr;
  return allocateMap(map->values.slotCount, map->values.slots, map->values.bitmapBytes,
                     map->values.entryCount, map->conditions.slotCount, map->conditions.slots,
                     map->conditions.bitmapBytes, map->conditions.entryCount);
}

void repeatedevaluationmap_free(RepeatedEvaluationMap* map) {
  if (map == nullptr) return;
  // The entries pointers lie inside the block, so they are released before it.
  if (map->values.entries != nullptr) vhfrmef(&map->values.entries);
  if (map->conditions.entries != nullptr) vhfrmef(&map->conditions.entries);
  void* block = map;
  vhfrmef(&block);
}

// Decides anew what to cache: a key counted once in each map sums to 2 and can gain an entry. The
// old *map is freed, so slot pointers or a value memo taken from it must not be used afterwards;
// the other map is left alone.
void repeatedevaluationmap_merge(RepeatedEvaluationMap** map, const RepeatedEvaluationMap* other) {
  if (*map == nullptr && other == nullptr) return;
  CollectEvalInfoAction::CountMap values;
  CollectEvalInfoAction::CountMap conditions;
  for (const RepeatedEvaluationMap* m : {static_cast<const RepeatedEvaluationMap*>(*map), other}) {
    if (m == nullptr) continue;
    addCapped(m->values, &values);
    addCapped(m->conditions, &conditions);
  }
  RepeatedEvaluationMap* merged = repeatedevaluationmap_build(values, conditions);
  repeatedevaluationmap_free(*map);
  *map = merged;
}

void repeatedevaluationmap_next_record(RepeatedEvaluationMap* map) {
  if (map == nullptr) return;
  // Clears the padding too, since the value memo sees whole words. The entries keep their old
  // contents; only the bits are reset.
  std::memset(map->values.bitmap, 0, roundUp8(static_cast<size_t>(map->values.bitmapBytes)));
  std::memset(map->conditions.bitmap, 0,
              roundUp8(static_cast<size_t>(map->conditions.bitmapBytes)));
}

// Translates byte-and-mask positions into plain bit numbers. The slot array is newly allocated,
// but bits and entries point into the map, so the memo must not outlive it, and
// repeatedevaluationmap_next_record clears the memo's bits as well.
RecordValueMemo* repeatedevaluationmap_value_memo(RepeatedEvaluationMap* map) {
  if (map == nullptr || map->values.bitmapBytes == 0) return nullptr;
  auto* memo = static_cast<RecordValueMemo*>(vhgtmef(sizeof(RecordValueMemo)));
  memo->slotCount = map->values.slotCount;
  memo->slots = static_cast<ValueMemoSlot*>(
      vhgtmef(static_cast<std::int64_t>(sizeof(ValueMemoSlot)) * (memo->slotCount + 1)));
  for (std::int32_t key = 0; key < memo->slotCount; ++key) {
    const RepeatedEvaluationSlot& slot = map->values.slots[key];
    // Finds the mask's bit counted from the low end: byte 1 with mask 32 gives 1 * 8 + 5 = 13. An
    // uncached key with mask 0 yields a bit number too, so its entryIndex of -1 is what marks it.
    std::int32_t bit = 0;
    while (slot.mask != 0 && (slot.mask & (1u << bit)) == 0) ++bit;
    // The bitmap's bytes read as little-endian words.
    memo->slots[key] = ValueMemoSlot{slot.byteOffset * 8 + bit, slot.entryIndex};
  }
  memo->bitWords = static_cast<std::int32_t>(roundUp8(map->values.bitmapBytes) / 8);
  memo->bits = reinterpret_cast<std::uint64_t*>(map->values.bitmap);
  memo->entries = static_cast<ValueMemoEntry*>(map->values.entries);
  memo->entryCount = map->values.entryCount;
  memo->ownBits = memo->bits;
  memo->ownEntries = memo->entries;
  memo->rows = nullptr;
  memo->rowsOf = nullptr;
  return memo;
}
