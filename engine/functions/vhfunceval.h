// Values that the expression functions make for value extraction: the value of a function node
// for the current record, and the value a regular-expression node (EXTRACT) builds from its
// match through its capture layout.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;
struct SubfieldElement;
struct RecordInstance;
struct ValueEvaluationState;
struct ValueResultFormat;

// The value of the function node that a function-value descriptor (kind 30) carries for the
// current record: pointer, length, result format and value state. Value extraction (vhrvfld)
// keeps the per-record memo, so a value used twice in one record is evaluated once.
void vhfunctionnode_evaluate_cached(ProcessingDescriptor* node, RecordInstance* record,
                                    ValueEvaluationState* state, const unsigned char** value,
                                    int32_t* length, ValueResultFormat* format,
                                    int32_t* valueState);

// One piece of a capture layout: the bytes of a capture group, or a literal text.
struct RegexCapturePiece {
  int32_t group;       // the group whose bytes go here (1-9); -1: the literal text
  int32_t length;      // the literal's length
  const char* text;    // the literal's bytes (the task's memory)
};

// How the groups of a match make a regular-expression node's value: its pieces in order, or the
// whole match when there are none. One general-area block, so that a worker's copy of the node
// copies it whole.
struct RegexCaptureLayout {
  int32_t workLength;  // the longest value the pieces make from an input of the node's length
  int32_t count;
  RegexCapturePiece pieces[1];  // count entries (at least one slot)
};

// The capture layout of a sub-field format's elements (kind 1: a group number; others: literal
// texts) for inputs of at most inputLength bytes; from the general area.
RegexCaptureLayout* vh_new_capture_layout(const SubfieldElement* elements, int32_t inputLength);

// Builds the value of a regular-expression node (kind 23) from its capture layout, given the
// matched text, its length and the match offsets (pairs of start and end, PCRE2's vector): the
// pieces are laid one after another into the node's work buffer (a group the match did not set
// adds nothing), or, without a layout, the value is the whole match where it stands.
void vh_regex_build_value(const unsigned char* match, int32_t length, const void* offsets,
                          ProcessingDescriptor* node, const unsigned char** value,
                          int32_t* valueLength);
