// The consistency checks of a join task before a run: exactly two sides of file sources, join
// fields a join can compare, the same number of join fields on both sides with matching type
// classes and collating sequences, no option a join ignores or cannot apply, and plain file
// targets; and the check of enclosing-character pairs that every task gets.
//
// Each step that returns a verdict returns 1 valid, 0 invalid; every step goes on after a fault so
// that one run reports all of them.
#pragma once

#include <cstdint>

struct FieldResolutionContext;
struct InputEntry;
struct JoinField;
struct JoinSide;
struct OutputEntry;
struct TaskDefinition;
struct TextListNode;

// Nothing to prepare yet.
void vhckj_prepare(TaskDefinition* task);

// Two pairs with the same leading and different trailing characters give 972 at the later pair
// (once): in a join task whatever their kind words, else only pairs of the same kind word (the
// node's encoding word).
void vh_check_enclosing_pairs(const TextListNode* pairs, int32_t taskType);

// The options a join ignores or refuses: 847 (warning) for /CHECKSEQUENCE; 846 for each of
// /SKIPRECORD, /STOPAFTER, /COLLECT and /IGNORE; 852 for sort keys; 862 for /SUMMARIZE (whose
// fields are then dropped); 850 for task-level selections; 849 for an input reformat.
void vhckj_check_options(TaskDefinition* task);

// Numbers and checks every side (sources and join fields); fewer than two sides give 869, more
// 873; a source after the last side gives 2101. With two valid sides, stores the side count and
// then matches the sides' join fields.
void vhckj_check_streams(TaskDefinition* task, FieldResolutionContext* context);

// Checks every output (855 for a report output, 1380 for an output the caller fetches), then
// marks the sides that keep their unpaired records.
void vhckj_check_outputs(TaskDefinition* task, FieldResolutionContext* context);

// The side of the given number, or none.
JoinSide* vh_find_join_side(TaskDefinition* task, int32_t sideNumber);

// The join field of the given ordinal in a side, or none.
JoinField* vh_find_join_field(JoinSide* side, int32_t ordinal);

// The lower steps.
int vhckj_check_stream(JoinSide* side, FieldResolutionContext* context);
int vhckj_check_stream_inputs(JoinSide* side);
// An input of records supplied by the caller cannot be a join side's: 1883, invalid.
int vhckj_check_input(InputEntry* input);
int vhckj_check_stream_fields(JoinSide* side, FieldResolutionContext* context);
int vhckj_check_field(JoinField* field, FieldResolutionContext* context, int32_t sideNumber);
int vhckj_match_streams(TaskDefinition* task, FieldResolutionContext* context);
// Matches a pair of join fields: their type classes, and, for character fields, their encodings
// and sequences, bridged by a value field over one of them where they differ. A key in an EBCDIC
// code page joined to one in an ASCII-based encoding is read in the partner's encoding through
// one value field that also carries the partner's collating sequence, when it has one (an EBCDIC
// key has none of its own).
int vhckj_match_fields(TaskDefinition* task, FieldResolutionContext* context, JoinField* first,
                       JoinField* other);
// Reads the join field through a new value field over it that takes the partner's format (a
// character field in the partner's Unicode encoding); valid when that field checks and the
// conversion from the field's encoding to the partner's is available.
int vhckj_convert_field_encoding(TaskDefinition* task, FieldResolutionContext* context,
                                 JoinField* field, void* format, void* ownFormat);
// Gives the join field the collation kind and sequence through a new value field over it, unless
// it already carries them; the verdict is the value field's check.
int vhckj_set_field_sequence(TaskDefinition* task, FieldResolutionContext* context,
                             JoinField* field, int32_t collationKind, void* sequence);
int vhckj_check_output(TaskDefinition* task, FieldResolutionContext* context,
                       OutputEntry* output);
int vhckj_mark_unpaired(TaskDefinition* task);
