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
class ValueFormatConverter;
struct InputCounters;
struct ReformatInputDescriptor;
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

// The three arrays for the entry's steps (zeroed); a writer keeps them from record to record.
OutputValueArrays* outputvalues_new(const ReformatInputDescriptor* entry);
// Fills the values from the entry's prepared steps (one value per step, in the order of the
// descriptor's values; an inactive step or one without a value is absent), clears the
// converters and builds the record through the entry's target descriptor into the area
// {output, capacity, position 0}: 1 when it fitted, with its length and the limit flag (a 16-bit
// length or offset was passed); 0 when it did not fit (the caller tries a larger area).
int outputvalues_build(const ReformatInputDescriptor* entry, unsigned char* output,
                       std::uint64_t capacity, OutputValueArrays* arrays, std::uint32_t* length,
                       std::int32_t* limit);
// Frees the arrays; nothing for null.
void outputvalues_free(OutputValueArrays* arrays);
