// Small helpers the sort core, the merge and the run's messages share: the memory loads that a
// number of bytes spans, the start of a merge's inputs, the offsets of a layout tree, the placing
// of a line's print items and the run's informational messages.
#pragma once

#include <cstdint>

struct RecordStorageArea;
struct FileBlockReadState;
struct MessageRecord;

// Walks the loads from first on, adding each one's size (record bytes + 8 per table entry) until
// the total reaches bytes. *areas is the number of loads walked, *reach the total they hold.
// A load whose string descriptor stands in owners counts once in *matched, and that entry of
// owners is cleared so that it matches no other load.
void vh_count_areas_for_bytes(RecordStorageArea* first, void** owners, int32_t ownerCount,
                              int64_t bytes, int32_t* areas, int64_t* reach, int32_t* matched);

// Starts a merge's inputs: every input's reader is reset and its first read issued, then each
// input's records are cut until its block holds records or the input has ended.
void vh_start_merge_inputs(FileBlockReadState* inputs, int32_t count);

// One node of a layout tree: a group (with children) or a leaf of a given length. The walk sets
// start (1-based) and size; a repeated node (repeatCount > 0) covers repeatCount copies of
// itself, each padded to its alignment; a group aligns to the largest alignment of its members
// and is marked when a member is.
struct LayoutOffsetNode {
  int32_t length;       // leaves: the length of one occurrence
  int32_t alignment;    // 0 or 1: none
  int32_t repeatCount;  // 0: not repeated
  int32_t marked;
  LayoutOffsetNode* firstChild;
  LayoutOffsetNode* nextSibling;
  int32_t start;        // set by the walk
  int32_t size;         // set by the walk
};

// Gives every node of the list (and, depth first, of its subtrees) its start and size, the list
// starting at position 1. A leaf with an alignment is preceded by the padding that brings its
// start to a multiple of the alignment (counted from 0); that padding belongs to the nearest
// enclosing group that does not start with the leaf.
void vh_layout_offsets(LayoutOffsetNode* list);

// One print item of a line: placed at a column or of fixed width; a group holds nested items
// that it places repeatCount times, each repetition over its fixed width.
struct PrintLineItem {
  int32_t width;
  int32_t column;         // 1-based column to start at, 0: right after the previous item
  int32_t repeatCount;    // groups
  PrintLineItem* nested;  // groups: their items, none for a plain item
  PrintLineItem* next;
  int32_t skip;           // set when placed: blank columns in front of the item
  int32_t placedAt;       // set when placed: its first column
};

// Places the items from *cursor on, the first at position, while their total width (skips
// included) stays within width; a group is placed whole or not at all, its nested columns
// counted from the start of each repetition. *cursor is left on the first item not placed;
// answers the position after the last item placed.
int32_t vh_layout_print_items(PrintLineItem** cursor, int32_t position, int32_t width);

// Issues informational message number with count (type, pointer, length) inserts and the chain
// of extra messages after it when statistics messages are wanted; with the XML job log the
// status message 2946 goes after them. Reported through the message log without repeat limit.
// The extra chain is the call's: freed when nothing is issued.
void vh_issue_info_message(int number, MessageRecord* extra, int count, ...);

// The status the XML job log shows for a run that ends with returnCode: in run mode 5 a code of
// -1 gives 111 and 1 gives 1; any other code gives 0 while the highest severity is below 2, else
// 100. Other run modes show the return code.
int32_t vh_info_status_code(int runMode, int32_t returnCode, int highestSeverity);
