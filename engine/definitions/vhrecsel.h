// Record selections of a run: the task's /INCLUDE and /OMIT groups that decide which input
// records enter the sort, and each target's own groups and the task's output record count that
// decide which sorted records reach that target.
//
// Groups are tried in the task's order and the first that takes the record decides: an include
// group keeps it (the result is the group's number, from 0), an omit group drops it (-1), the
// catch-all group keeps every record it meets. A record no group takes is kept when every group
// omits, and dropped when any group includes.
#pragma once

#include <cstdint>

struct ConditionEvalNode;
struct KeyAreaPlan;
struct KeyCompareContext;
struct OutputSelection;
struct ProcessingContext;
struct RecLevelProcInfo;
struct RecordInstance;
struct RecordValueMemo;
struct SelectionItem;
struct TaskDefinition;

// The sequence check of the records that enter the sort (/CHECKSEQUENCE): each record's keys
// against the previous record's. Only the first fault is reported (495); in mode 2 it ends the run
// (380), in mode 1 it is a warning.
struct InputSequenceCheck {
  int32_t mode;               // 0 off (after the first fault), 1 warn, 2 warn and end the run
  int32_t* faultWord;         // set to 1 at the fault (the processing's check-sequence state)
  int32_t variable;           // the sort's records carry a 2-byte length
  int32_t front;              // bytes in front of a record's data: its hidden sequence, its key
                              // area, its length
  int32_t longest;            // bytes of the longest record
  int32_t sectionLongest;     // bytes of the variable section of key values the slots hold
  int32_t sectionMost;        // the most bytes a record's section may take
  int64_t slotSize;
  const KeyAreaPlan* area;    // the run's key area, built in each slot; none without one
  const KeyCompareContext* keys;  // the run's parts over that area; none: the invocation's
  unsigned char* slots;       // two records as the sort stores them: the previous and this one
  int32_t previous;           // the slot of the previous record, -1 before the first
  const char* name;           // the first input's name, for the message
  int32_t nameLength;
  int32_t showRecords;
};

struct SelectionGroup {
  int32_t action;             // 0 include matching, 1 include all, 2 omit matching
  ConditionEvalNode* tree;    // none for the catch-all group
};

struct RecordSelection {
  SelectionGroup* groups;
  int32_t groupCount;
  int32_t anyInclude;         // a record no group takes is dropped
  double recordsLeft;         // outputs: records the target may still take, -1 no limit
  RecLevelProcInfo* source;   // outputs: how the stored records are laid out
  char** kept;                // outputs: the batch's records that the target takes
  int32_t* keptGroups;        // outputs: the number of the group that took each of them
  int32_t keptCapacity;
  int32_t groupIndexes;       // outputs: the writer takes the group numbers (a reformat per group)
  // Outputs after the task's groups that reformat: the number of the task's group that took a
  // record is read from the stored record, storedGroupOffset bytes from where the writer is
  // handed it (set once the run has placed the numbers, vh_output_selection_read_groups).
  int32_t storedGroups;
  int32_t storedGroupOffset;
  // With groups of the output's own as well: per own group, 1 when a record it takes is laid out
  // by the task's group that took it (the own group has no reformat): the entry groupCount + the
  // task's group. None otherwise.
  uint8_t* byTaskGroup;
  InputSequenceCheck* sequence;  // inputs: the sequence check of the kept records, or none
  // Outputs in the selection chain (vhselopt.h): the output's number in it (from 1; 0 not in a
  // chain), the chain's routes shared by its members, and the routing this output last took.
  int32_t chainOutput;
  struct SelectionChainRoutes* chainRoutes;
  uint64_t routingTaken;
  // Outputs whose conditions and reformat share a value (a random number, a function of the
  // library's): the memo the reformat's entries keep their values in, and the record the
  // conditions are read through with it. Deciding a batch opens the memo's rows for its records
  // (the selection chain's routing, when the output is in the chain), so that the writer reads
  // the values the conditions evaluated for each record; none otherwise.
  RecordValueMemo* memo;
  RecordInstance* instance;
  // Outputs whose conditions test the source a record came from (ALIAS): 1, and the number is
  // read beside the batch (a copy's or a merge's), or from the stored record, storedSourceOffset
  // bytes from where the writer is handed it (vh_output_selection_read_sources).
  int32_t testsSource;
  int32_t storedSourceOffset;
  // With testsSource, the source number of each kept record where the batch came with them
  // (lastSources: the kept records' numbers of the last batch, in order), else none.
  uint16_t* keptSources;
  const uint16_t* lastSources;
  // 1: the numbers are taken because the inputs' delimiters differ (the writer reads the
  // record's fields by its source's), whether or not a condition tests them.
  int32_t sourcesForFields;
  // The records kept of the last batch, its number (counting the batches decided), and the
  // index by address over them that vh_output_selection_kept_source builds on first use.
  int32_t lastKeptCount;
  uint64_t batchNumber;
  struct KeptSourceIndex* keptIndex;
};

// The batch the selection chain routed last: each record's output number (0 none).
struct SelectionChainRoutes {
  int32_t* routes;
  int32_t capacity;
  char* const* batch;
  int32_t count;
  uint64_t routing;  // counts the routed batches from 1
};

// A selection over the task-level groups, evaluated on the side; none when the list is empty,
// unless always is 1 (a selection that keeps every record, to carry a sequence check). The
// decision is the group's number, which the run stores with each record when groups sort or
// reformat their own way (vh_record_groups_numbered).
RecordSelection* vh_new_input_selection(ProcessingContext* side, OutputSelection* groups,
                                        int32_t always);

// The key sets of the task's groups: 0 when no group given before the targets has keys or a
// reformat of its own (records carry no group number), else the number of key sets: 1 when
// every group sorts by the task's keys, else 2 or more (one per group).
int32_t vh_record_groups_numbered(const TaskDefinition* task);

// A target's selection over its own groups and the task's output record count (negative: no
// limit); none when the target takes every record, unless storedGroups is 1: the writer then
// takes each record's group number from the record (the task's groups reformat their records),
// for the records its own groups without a reformat take. A group's own reformat is the plan's
// (vhrfmpln.h). testsSource 1: the target's partitions test the source a record came from, so
// the selection takes the records' source numbers (and exists) though its groups may not.
RecordSelection* vh_new_output_selection(ProcessingContext* side, SelectionItem* groups,
                                         double outputRecordCount, RecLevelProcInfo* source,
                                         int32_t storedGroups = 0, int32_t testsSource = 0);

// Where the output finds the group number of a record it is handed: offset bytes from it.
void vh_output_selection_read_groups(RecordSelection* selection, int32_t offset);

// Where the output finds the source number of a record it is handed: offset bytes from it.
void vh_output_selection_read_sources(RecordSelection* selection, int32_t offset);

// 1 when a condition of the output's own groups tests the source a record came from.
int32_t vh_output_selection_tests_source(const RecLevelProcInfo* output);

// The number of the source record i of a batch came from: beside the batch (batchSources),
// else where the run placed it in the record (0 when the selection reads none).
uint16_t vh_output_selection_source(const RecordSelection* selection, const char* record,
                                    const uint16_t* batchSources, int32_t i);

// The number of the source a record of the last batch the selection kept came from, found by
// the record's address among the kept records (a partitioned target's writer is handed its
// share of the batch apart from the numbers beside it). The index over the batch is built on
// the first request of each batch and grows only for a larger one; a record not kept in the
// batch is an internal error.
uint16_t vh_output_selection_kept_source(RecordSelection* selection, const char* record);

// A sequence check over records of at most longest bytes (variable: behind a 2-byte length).
InputSequenceCheck* vh_new_input_sequence_check(int32_t mode, int32_t* faultWord,
                                                int32_t variable, int32_t longest,
                                                const char* name, int32_t nameLength,
                                                int32_t showRecords);

// Makes the check store each record as the run does, behind the run's key area (built from the
// record's data), and compare it by the run's parts over that area: keys located or copied into
// the area compare as they will in the sort. Allocates the two slots again.
void vh_input_sequence_check_use_key_area(InputSequenceCheck* check, const KeyAreaPlan* area,
                                          const KeyCompareContext* keys);

// Checks a record that enters the sort, taken by the given group, against the previous one (see
// InputSequenceCheck); source: the number of its input.
void vh_input_sequence_check(InputSequenceCheck* check, const unsigned char* data,
                             int32_t length, int32_t group = 0, uint16_t source = 0);

// -1 when the record is dropped, else the number of the group that took it (0 without groups).
// With a bound record instance the conditions' values are read through it (its memo);
// without one, recordNumber is the record's number for messages about it (0 not known).
int32_t vh_record_selection_decide(const RecordSelection* selection, const unsigned char* data,
                                   int32_t length, uint16_t sourceNumber,
                                   RecordInstance* instance = nullptr, double recordNumber = 0);

// The batch's records that the output takes, in order: *batch and *count are replaced by the
// kept records (the output's own array, grown only when a larger batch comes), and *groups by the
// number of the group that took each when the output reformats by group, else by none. An output
// without a selection leaves them unchanged. batchGroups: the task's group of each record of the
// batch where the records do not carry it (a copy's blocks), else none; batchSources likewise
// the number of the source each came from, where the output's conditions test it. A selection
// that tests the source of records that carry it nowhere stops the run (not built).
void vh_output_select(RecLevelProcInfo* output, char*** batch, int32_t* count,
                      const int32_t** groups, const int32_t* batchGroups = nullptr,
                      const uint16_t* batchSources = nullptr);

// Makes the output's conditions read their values through memo, which its reformat's entries
// keep (see RecordSelection::memo).
void vh_output_selection_share_values(RecordSelection* selection, RecordValueMemo* memo);

// Opens the selection's rows for a batch of count records (nothing without a shared memo).
void vh_output_selection_open_rows(RecordSelection* selection, int32_t count);

// The record at data (its separator description as the writer binds it), given a row of the
// open batch and bound for the selection's conditions; answers the record to decide through
// (none without a shared memo).
RecordInstance* vh_output_selection_bind(RecordSelection* selection, const char* data,
                                         int32_t length, const void* separator);
