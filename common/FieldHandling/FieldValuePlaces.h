// Where a value of a record lies, read without a value object: the positional and bit values
// and the values of offset-table records read through these, and so does the set-of-values read
// plan for records it cannot read in one pass. Each answers ValueDescriptor::kFound or kMissing
// and points value into the record (never past its end).
#pragma once

#include <cstdint>

#include "common/FieldHandling/ValueDescriptor.h"

// From start to end (hasEnd false: the record's end), cut by the record's end; missing when the
// record ends at or before start.
int readFixedPlaceValue(const unsigned char* record, uint32_t recordLength, uint32_t start,
                        bool hasEnd, uint32_t end, ValueSlice& value);
// The length in bits of a found bit value whose bytes are available bytes long.
uint32_t bitValueLength(uint32_t available, int32_t bitOffset, uint32_t bitCount);
// The value of an offset-table record whose 2-byte entry (machine byte order) is at
// offsetWordPosition; the next value's entry is at nextWordPosition, -1 for the last value, which
// runs to the record's end. An entry of 0 or beyond the record's end: missing.
int readOffsetTableValue(const unsigned char* record, uint32_t recordLength,
                         int32_t offsetWordPosition, int32_t nextWordPosition, ValueSlice& value);
