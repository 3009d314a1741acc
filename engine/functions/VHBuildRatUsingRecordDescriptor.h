// Record procedures over set-of-values descriptors: the input procedure that cuts a buffer into
// records with the record descriptor's own iterator (records that carry their value table know
// where they end), and the value arrays through which an output record of such a descriptor is
// built.
//
// The input procedure discards a record shorter than the input's minimum, or too short to hold
// its control words and prefix, with message 194 (1930 on a join side) and counts it; it cuts a
// record longer than the maximum to it (message 39 or 1864) and takes it. Each record taken puts
// its address into the sort's record address table.
#pragma once

#include <cstdint>

#include "common/FieldHandling/UpdatableFieldSet.h"

class RecordDescriptor;
class SetOfValuesRecordDescriptor;
class ValueFormatConverter;
struct InputCounters;
struct RecordInstance;
struct ValueEvaluationState;

// Cuts up to *count records from *buffer (available bytes): each record's address goes to
// *cursor, which advances by one entry; *count becomes the records taken and *buffer moves past
// the bytes consumed. The input's counters take the records read, the short records and their
// bytes, the longest data length and the data bytes. prefix is subtracted from each record's
// data length. Answers 42.
int VHBuildRatUsingRecordDescriptor(RecordDescriptor* descriptor, std::int32_t prefix,
                                    std::int32_t maximumLength, std::int32_t minimumLength,
                                    InputCounters* statistics, RecordInstance* record,
                                    ValueEvaluationState* state, std::int64_t available,
                                    char*** cursor, char** buffer, std::int32_t* count);

// 1 when the descriptor gives a record iterator (which is deleted at once), else 0.
int recorddescriptor_has_iterator(RecordDescriptor* descriptor);

// The values, converters and statuses of one output record of a set-of-values descriptor.
struct OutputValueArrays {
  std::int32_t count;
  NewFieldValue* values;
  ValueFormatConverter** converters;
  std::uint32_t* statuses;
};

// One value of the current record type's items: its bytes and length.
struct OutputItemValue {
  const unsigned char* bytes;
  std::int32_t length;
};

// The three arrays for count items (zeroed).
OutputValueArrays* outputvalues_new(std::int32_t count);
// Fills the values from the items, clears the converters and builds the record into the area
// {output, capacity, position 0}: 1 when it fitted, with its length and the limit flag (a 16-bit
// length or offset was passed); 0 when it did not fit (the caller tries a larger area).
int outputvalues_build(SetOfValuesRecordDescriptor* descriptor, const OutputItemValue* items,
                       unsigned char* output, std::uint64_t capacity, OutputValueArrays* arrays,
                       std::uint32_t* length, std::int32_t* limit);
// Frees the arrays; nothing for null.
void outputvalues_free(OutputValueArrays* arrays);
