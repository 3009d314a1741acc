// The key set-up of a run: the key parts of the task's keys on a record side, laid out in the key
// entry, with their compare items, held in the KeyControl that workers copy.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct KeyCompareHeader;
struct KeyControl;
struct KeyNode;
struct ProcessingContext;
struct TaskDefinition;

// What the key set-up reads and sets of the sort or merge control.
struct KeySetupSortControl {
  int32_t wantsPartListCopy;     // store a copy of the part list in partListCopy
  KeyNode* partListCopy;
  int32_t hasRecordStorage;      // the control has a record-storage description
  int32_t variableEntry;         // some input has variable parts: a 2-byte field leads the entry
  int32_t lengthPrefix;          // records carry a 2-byte length prefix in the entries
  int32_t prefixLength;          // the control's own prefix bytes
  int32_t tagProcessing;         // the task asks for tag processing: 2 more bytes
  int32_t alignment;             // 1, 2, 4, 8, 16 or another
  int32_t processingRole;        // the process has a multi-process role
  int32_t routineCompare;        // set: a referenced or fixed part is compared by a routine
};

// Builds the key descriptors of the task: none for copy and aggregate tasks (control and header
// null); otherwise the key information of the task's keys, the part-list copy for the control,
// the compact copy when asked, the parts short records may not reach, the layout and the compare
// items, with the header's entry key length, item offsets relative to the first item and the
// coded extent rounded up to the control's alignment. With recordGroups the records carry their
// group numbers (the task's groups before its targets sort or reformat their own way): with
// several key sets each group gets its own (the task's keys for a group without keys of its
// own, none for an omit group), held in the control's groupCompare (KeyGroupSets), and the
// header has the one item of code 18 that compares records of any groups through them; with
// one key set the task's keys are built as without groups and groupCompare only marks them.
KeyControl* vhkyini(TaskDefinition* task, ProcessingContext* input, ProcessingContext* compared,
                    KeySetupSortControl* sortControl, int32_t recordGroups, int32_t keySets,
                    int32_t recordsInEntry, int32_t compactCopy, int32_t commonFields,
                    FieldDefinition* const* const* groupLists, int32_t shortSequence,
                    KeyCompareHeader** header);

// The compact copy of a part list: tie-break and group-number parts left out, bit parts packed
// bit after bit, variable parts as kind 10 of their data length; *byteCount the bytes it takes.
KeyNode* vh_compact_key_parts(const KeyNode* list, int32_t* byteCount);
