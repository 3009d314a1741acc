// Per-record result caches of repeated evaluations. One record often needs the same value or
// condition several times (a field two conditions test, a function whose result feeds three
// reformat items): once per processing structure the engine counts how often each value and
// each condition would be evaluated for one record (CollectEvalInfoAction), and every key
// evaluated more than once gets a place in the cache the map lays out: per table (values,
// conditions) a slot per key, a bitmap with one bit per cached key that tells whether the key
// was computed for the current record, and the result entries. Binding a new record clears the
// bitmaps; a map is copied for each worker.
//
// Cache keys: a value record's memo index, a run-time condition's companion word; a key of 0 (or
// below) is not cacheable and is never counted. A table where almost every key is evaluated once
// per record (keys / evaluations above 0.9) caches nothing. A sub-tree of 1000 visits or more is
// walked at most twice while counting; later occurrences add its recorded counts.
#pragma once

#include <cstdint>
#include <map>

struct ComparisonNode;
struct ConditionEvalNode;
struct ProcessingDescriptor;
struct RecordValueMemo;

// One key's place: its entry (-1 none), the bitmap byte and mask of its bit, its count (at most
// 255).
struct RepeatedEvaluationSlot {
  std::int32_t entryIndex;
  std::uint16_t byteOffset;
  std::uint8_t mask;
  std::uint8_t count;
};

struct RepeatedEvaluationTable {
  std::int32_t slotCount;  // largest key + 1
  RepeatedEvaluationSlot* slots;
  std::int32_t bitmapBytes;  // 0: nothing cached
  std::uint8_t* bitmap;
  std::int32_t entryCount;
  void* entries;  // values: ValueMemoEntry per entry; conditions: a 32-bit result per entry
};

// One block of the general area: both tables, their slots and their bitmaps.
struct RepeatedEvaluationMap {
  RepeatedEvaluationTable values;
  RepeatedEvaluationTable conditions;
};

// What the counting walks (the engine's structures as the walker sees them).
struct EvaluationExpression {
  ConditionEvalNode* condition;  // optional
  ProcessingDescriptor* value;
  ProcessingDescriptor* secondValue;  // optional
};
struct EvaluationItem {
  std::int32_t kind;  // 1: a value
  ProcessingDescriptor* value;
};
struct EvaluationItemTable {
  std::int32_t count;
  EvaluationItem* items;
};
struct EvaluationList {
  std::int32_t tableCount;
  EvaluationItemTable** tables;
  std::int32_t valueCount;
  ProcessingDescriptor** values;  // entries may be null
  RepeatedEvaluationMap* map;
};
struct EvaluationOwner {
  EvaluationExpression* expression;  // optional
  RepeatedEvaluationMap* map;
};

// The walker over the engine's evaluation structures.
class VHIntFieldInfoAction {
 public:
  virtual ~VHIntFieldInfoAction() = default;
  virtual void visitValue(ProcessingDescriptor* value);
  virtual void visitConditionOperand(ComparisonNode* operand, std::int32_t side);
  virtual void visitCondition(ConditionEvalNode* condition);
  virtual void visitExpression(EvaluationExpression* expression);
  virtual void visitItemTable(EvaluationItemTable* table, std::int32_t index);
  virtual void visitList(EvaluationList* list);
  virtual void visitOwner(EvaluationOwner* owner);

 protected:
  // The parts of a value and of a condition, walked without counting.
  void walkValue(ProcessingDescriptor* value);
  void walkCondition(ConditionEvalNode* condition);
};

// The counting walker.
class CollectEvalInfoAction : public VHIntFieldInfoAction {
 public:
  using CountMap = std::map<std::int32_t, std::uint64_t>;
  struct CountEntry {
    std::uint64_t count = 0;
    CountMap* subValues = nullptr;  // a recorded sub-tree's counts, owned
    CountMap* subConditions = nullptr;
    std::int32_t large = 0;
  };

  CollectEvalInfoAction() = default;
  ~CollectEvalInfoAction() override;
  CollectEvalInfoAction(const CollectEvalInfoAction&) = delete;
  CollectEvalInfoAction& operator=(const CollectEvalInfoAction&) = delete;

  void visitValue(ProcessingDescriptor* value) override;
  void visitCondition(ConditionEvalNode* condition) override;

  // The counts so far (capped counts are taken when the map is built).
  CountMap valueCounts() const;
  CountMap conditionCounts() const;
  std::uint64_t getVisitTotal() const { return visits_; }
  // How often the sub-tree of a key was walked (a test's view of the memoisation).
  std::uint64_t getWalks(std::int32_t key) const;
  // The map of the counts; null when no key gets an entry.
  RepeatedEvaluationMap* makeMap() const;

 private:
  template <class Walk>
  void count(std::map<std::int32_t, CountEntry>* counts, std::int32_t key, Walk walk);

  std::map<std::int32_t, CountEntry> values_;
  std::map<std::int32_t, CountEntry> conditions_;
  std::map<std::int32_t, std::uint64_t> walks_;
  std::uint64_t visits_ = 0;
};

// The map of two count maps (null when neither table caches anything).
RepeatedEvaluationMap* repeatedevaluationmap_build(const CollectEvalInfoAction::CountMap& values,
                                                   const CollectEvalInfoAction::CountMap& conditions);
// Counts an owner's expression and stores the new map (or null) in the owner.
void evaluationinfo_collect(EvaluationOwner* owner);
// Counts a processing list and stores the new map in the list.
void evaluationinfo_collect_list(EvaluationList* list);
// A new map of the same tables with fresh bitmaps and entries; null for null.
RepeatedEvaluationMap* repeatedevaluationmap_copy(const RepeatedEvaluationMap* map);
// Frees a map's entries and block; nothing for null.
void repeatedevaluationmap_free(RepeatedEvaluationMap* map);
// Replaces *map by the map of the summed capped counts of both maps (either may be null).
void repeatedevaluationmap_merge(RepeatedEvaluationMap** map, const RepeatedEvaluationMap* other);
// Clears both bitmaps: a new record.
void repeatedevaluationmap_next_record(RepeatedEvaluationMap* map);
// The value table as the per-record memo that value extraction consults (RecordInstance's
// valueMemo); its bitmap and entries are the map's. Null without cached values.
RecordValueMemo* repeatedevaluationmap_value_memo(RepeatedEvaluationMap* map);
