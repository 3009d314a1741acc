// The current report record context that report formatting and value extraction share, and
// small layout and value services beside the sort core.
#pragma once

#include <cstdint>

// The line word the report line formatting stored with the current line (0 before any).
int32_t vh_report_line_word();
// Stores the line word of the line being formatted (the numbered-line entry stores it).
void vh_report_store_line_word(int32_t word);

// Sets the invocation's report-activity flag (1 while a report template formats lines, 0 after):
// while it is set, a value whose conversion failed (an overflow) is shown as '#' characters in
// the line.
void vhrs_report_active(int32_t active);
// The flag (0 without an invocation).
int32_t vhrs_report_is_active();
// A run of kReportOverflowTextLength '#' characters, for such values.
constexpr int32_t kReportOverflowTextLength = 65535;
const char* vhrs_overflow_text();

struct RecordSource;
struct RecordInstance;
struct ReportColumnFormatter;
struct ValueEvaluationState;

// Makes the layout of the report's record source the current report layout: the block's layout
// (kind 64: the block's, which may be none, and the block becomes the current kind-64 block,
// through whose layout table each line then finds its own layout).
void vh_report_use_source_layout(const RecordSource* source);
// Makes a report line the calling thread's current record, bound to the current report layout
// or, without one, to the kind-64 block's layout that the record's 16-bit layout index (just
// before its prefix) names. A thread without a current record is an internal error.
void vh_report_set_line_record(const char* data, int32_t length);
// Stores the line word, makes the line the current record as above and extracts the
// formatter's current columns from it.
void vh_report_set_numbered_line(ReportColumnFormatter* formatter, const char* data,
                                 int32_t length, int32_t lineWord);
// Before the current columns are extracted from a record (none: nothing changes): every column
// of the current set is marked for recomputing; with mode 1 the set's first columns are print
// formatted over the record, the first range being skipped during the call. A failure answer
// of the print formatting is an internal error.
void vh_prepare_report_columns(ReportColumnFormatter* formatter, const char* record,
                               RecordInstance* instance, ValueEvaluationState* state,
                               int32_t mode);

// Records a field's repeat count: *count 0 when n < 2, else n; with a dimension slot and n > 1 a
// zeroed dimension record (permanent area) whose first two words are n.
void vh_set_occurrence_count(int32_t n, int32_t* count, void** dimension);

// The report access iterators' flag: set (allocated on first use) and read (0 without one).
void vh_set_rat_iteration_flag(int32_t value);
int vh_rat_iteration_flag();

// Right-justifying edit move: s <= t bytes go after t - s blanks; of s > t bytes the last t are
// kept and a non-blank among the dropped ones raises 561 (resumable) and returns it. 42 else.
int vh_edit_right_justify(const char* source, int32_t sourceLength, char* target,
                          int32_t targetLength);

// A numeric text value of the attribute combination.
struct NumericTextValue {
  const char* text;
  int32_t length;
  int32_t state;
};
// The larger of two numeric texts (parsed with the locale's conventions), padded on the left
// with blanks to the longer length; on equal values the first, with state 1 when either had it.
void vh_larger_numeric_text(const NumericTextValue* a, const NumericTextValue* b,
                            NumericTextValue* result);

// The 32-bit word a pointer points to, 0 for none.
inline int32_t vh_optional_word(const int32_t* pointer) { return pointer != nullptr ? *pointer : 0; }
// The smallest length of data type 10.
inline int32_t vhgminln_type10() { return 1; }

// Moves each of count record pointers past its source's record prefix (kinds 1 and 64; a
// source of lengths in an array has none): the pointers then address the record data again,
// undoing the shift to record starts that a batch's offsets apply.
void vh_records_past_prefix(const RecordSource* source, int32_t count, unsigned char** records);

struct FieldDefinition;

// The alternate-format pair of a value field (switch word, format code); none for other kinds of
// field.
const int32_t* vh_value_alt_format_pair(const FieldDefinition* value);
// The format code of the pair when there is one and its switch word is set, else 12 (no
// alternate processing format).
int32_t vh_value_alt_format(const FieldDefinition* value);
// 1 when the value has an alternate processing format.
int vh_value_has_alt_format(const FieldDefinition* value);

// Layout nodes as the layout statements leave them: a list of nodes in layout order, each over
// its descriptor.
struct LayoutNode;
struct LayoutNodeDescriptor {
  int32_t kind;          // 1 group, 5 rename; other kinds are fields
  int32_t groupWord;     // 1 for a group
  int32_t arranged;      // groups: set once their members are arranged by level
  int32_t level;
  int32_t position;      // fields: byte position, data type code and length
  int32_t dataType;
  int32_t length;
  int32_t status;        // a renaming field: 2 when in error
  const char* name;
  int32_t nameLength;
  LayoutNode* renaming;  // rename: the renaming field's own node
  LayoutNode* start;     // rename: the first field renamed
  LayoutNode* end;       // rename: the last field of a range, none for a single field
  LayoutNode* members;   // groups: their member nodes in layout order, linked through next
};
struct LayoutNode {
  LayoutNodeDescriptor* descriptor;
  LayoutNode* firstChild;   // set by the arrangement by level
  LayoutNode* nextSibling;
  LayoutNode* next;
};

// Arranges a list of nodes (linked through next, in layout order) by their levels: a node's
// children are the nodes after it of a higher level, up to the next node of its level or lower.
// Sets firstChild and nextSibling of every node and marks the groups among them arranged;
// returns the first node of the lowest level.
LayoutNode* vh_arrange_nodes(LayoutNode* list);

// Completes a finished layout: groups not arranged yet are arranged, and every rename node takes
// the place of its renaming field, which has the position, type and length of the field(s) it
// renames (a range is character data from the start of its first to the end of its last field;
// a range that ends before it starts gives 470 and marks the renaming field in error).
void vh_resolve_rename_nodes(LayoutNode* first);

struct BlockWorkItem;
struct StepContext;

// Starts the per-block record step of the parallel-output merge on a block: its stage becomes 4.
// Which records of the block its record source gives (the LoadRecordsRequest that merge step 10
// works on) is not built: the call ends with message 1402 naming the step.
StepContext* vh_start_block_record_step(BlockWorkItem* item);
