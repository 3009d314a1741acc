// Partition schemes of outputs (/PARTITION) and the names of the files a scheme writes: one name
// record per partition, from which the output set-up makes one output each.
//
// The scheme records come cleared from the permanent area; the /PARTITION action fills them and
// hangs them on the task's list partitionSchemes. Name records and their texts come from the
// general area.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"

// A size of partitions: a byte size already multiplied by its unit (unit 0), or a record count
// (unit 2).
struct RandomChunkSize {
  double chunkSize;
  int32_t chunkUnit;
};

struct PartitionSizeOption {
  int32_t sizeKind;  // 0 none, 1 PARTITIONSIZE, 2 PARTITIONCOUNT
  union {
    RandomChunkSize* size;  // kind 1
    int32_t count;          // kind 2: raised by one for each target item the caller registers
  } sizeValue;
};

// One condition of a BYCONDITION scheme.
struct PartitionCondition {
  int32_t kind;  // 2 when made
  int32_t nameLength;
  const char* name;
  void* condition;  // filled from the named condition by the action
  PartitionCondition* next;
};

struct PartitionConditionList {
  PartitionCondition* head;
  PartitionCondition* tail;
};

struct UnselectedRecordsItem {
  int32_t targetNamed;  // 1 when UNSELECTEDRECORDS named a target
  int32_t nameLength;
  const char* name;
};

struct ConditionDistribution {
  int32_t keepEmpty;  // 1 by default, 0 with NOEMPTY
  PartitionConditionList* conditionList;
  UnselectedRecordsItem* unselectedRecords;
};

struct PartitionScheme {
  CountedText schemeName;  // none for a scheme registered through the call interface
  PartitionSizeOption* sizeOption;
  int32_t distribution;       // 0 RANDOM, 1 BYFIELD, 2 BYCONDITION
  void* distributionDetails;  // RandomChunkSize for 0, ConditionDistribution for 2, else none
  PartitionScheme* nextScheme;
};

// One name of a partition's file: the output set-up copies the first word and nameText into
// the output's file name, valueLength and valueText into the name pair after it.
struct PartitionName {
  int32_t nameLength;
  char* nameText;
  int32_t valueLength;
  char* valueText;
  PartitionName* nextName;
};

// A target item the caller registered for an output: a word and a text.
struct PartitionTargetItem {
  int32_t word;
  CountedText text;
  PartitionTargetItem* next;
};

// Allocators of the scheme records (permanent area, cleared; a condition gets kind 2 and a
// distribution by conditions keeps empty partitions).
void vh_new_partition_scheme(PartitionScheme** out);
void vh_new_partition_size_option(PartitionSizeOption** out);
void vh_new_random_chunk_size(RandomChunkSize** out);
void vh_new_condition_distribution(ConditionDistribution** out);
void vh_new_partition_condition(PartitionCondition** out);
void vh_new_unselected_records_item(UnselectedRecordsItem** out);

// The names of a scheme by partition count: first one record per registered item (its word, no
// name text, a copy of its text as value), then "base_n" + extension for n = 1, 2, ... over the
// partitions left. A scheme of another size kind, a count that is not positive or more items
// than partitions is an internal error. A missing base or extension counts as empty.
PartitionName* vh_partition_names_by_count(const PartitionScheme* scheme,
                                           const PartitionTargetItem* items,
                                           const CountedText* baseName,
                                           const CountedText* extension);

// The names of a scheme by conditions: "base_condition" + extension for each condition in order,
// then one for the target UNSELECTEDRECORDS named. An empty condition list or a scheme without
// the unselected-records item is an internal error.
PartitionName* vh_partition_names_by_condition(const PartitionScheme* scheme,
                                               const CountedText* baseName,
                                               const CountedText* extension);
