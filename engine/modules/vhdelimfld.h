// Fields of delimited records and values of the shared code base for the record under
// evaluation, as value extraction asks for them.
//
// Delimited fields are found with the field scanner of the input the record came from; an input
// without a delimited-record descriptor, and the code-base value evaluation, end the run with
// message 1402.
#pragma once

#include <cstdint>

class DelimitedFieldScanner;
struct ProcessingDescriptor;
struct RecordInstance;
struct ValueEvaluationState;
struct ValueResultFormat;

// Where a delimited field lies in a record: start and length; found 0 when the record has fewer
// fields than the start field (the span is empty at the record's end, shortRecord 1); enclosed
// when the start field begins with an enclosing character.
struct DelimitedFieldSpan {
  int32_t start;
  int32_t length;
  int32_t found;
  int32_t enclosed;
  int32_t shortRecord;
};

// Finds the field that the six position words describe (0-based): start field, byte offset in
// it, 1 when the offset counts from its first non-blank; end field (below the start field: the
// start field alone), last byte in it (-1: to the field's end), 1 when that counts from its first
// non-blank. Offsets beyond a field stop at its end. With analyseEnclosure a separator inside an
// enclosed field is not one. Answers the 1-based start field, 0 when the record has none.
int vh_find_delimited_field(const DelimitedFieldScanner* scanner, const char* record,
                            int32_t length, const int32_t position[6], bool analyseEnclosure,
                            DelimitedFieldSpan* span);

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
