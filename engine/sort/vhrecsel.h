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
struct OutputSelection;
struct ProcessingContext;
struct RecLevelProcInfo;
struct SelectionItem;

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
  int32_t keptCapacity;
};

// A selection over the task-level groups (none when the list is empty), evaluated on the side.
// A group with its own keys or reformat is not built here: message 1402.
RecordSelection* vh_new_input_selection(ProcessingContext* side, OutputSelection* groups);

// A target's selection over its own groups and the task's output record count (negative: no
// limit); none when the target takes every record.
RecordSelection* vh_new_output_selection(ProcessingContext* side, SelectionItem* groups,
                                         double outputRecordCount, RecLevelProcInfo* source);

// -1 when the record is dropped, else the number of the group that took it (0 without groups).
int32_t vh_record_selection_decide(const RecordSelection* selection, const unsigned char* data,
                                   int32_t length, uint16_t sourceNumber);

// The batch's records that the output takes, in order: *batch and *count are replaced by the
// kept records (the output's own array, grown only when a larger batch comes). An output without
// a selection leaves both unchanged.
void vh_output_select(RecLevelProcInfo* output, char*** batch, int32_t* count);
