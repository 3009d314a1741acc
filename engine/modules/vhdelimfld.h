// Fields of delimited records and values of the shared code base for the record under
// evaluation, as value extraction asks for them.
//
// The delimited-record field finder and the code-base value evaluation are not built yet: each
// call ends the run with message 1402.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;
struct RecordInstance;
struct ValueEvaluationState;
struct ValueResultFormat;

// The bytes and length of the delimited field that node describes in the current record.
// Returns the number of the field found.
int vh_locate_delimited_field(RecordInstance* record, ValueResultFormat* format,
                              const unsigned char** value, int32_t* length,
                              const ProcessingDescriptor* node);

// As vh_locate_delimited_field for records with enclosing characters; marks the result format
// as enclosed (enclosing length 1) when the field had enclosing characters.
int vh_locate_enclosed_field(RecordInstance* record, ValueResultFormat* format,
                             const unsigned char** value, int32_t* length,
                             const ProcessingDescriptor* node);

// The value of a code-base value node (kind 25) for the current record: pointer, length,
// result format and value state.
void vhrvecfl_evaluate_value(ProcessingDescriptor* node, RecordInstance* record,
                             ValueEvaluationState* state, const unsigned char** value,
                             int32_t* length, ValueResultFormat* format, int32_t* valueState);
