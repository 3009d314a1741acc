// Values that the expression functions make for value extraction: the value of a function node
// for the current record, and the value a regular-expression node builds from its match.
//
// Capture layouts are not built yet: building a regular-expression value ends the run with
// message 1402.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;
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

// Builds the value of a regular-expression node (kind 23) from its capture layout, given the
// matched text, its length and the match offsets (pairs of start and end).
void vh_regex_build_value(const unsigned char* match, int32_t length, const void* offsets,
                          ProcessingDescriptor* node, const unsigned char** value,
                          int32_t* valueLength);
