// Where a value of a record lies, read without a value object: the positional and bit values
// and the values of offset-table records read through these, and so does the set-of-values read
// plan for records it cannot read in one pass (inline: they are each value's whole work). Each
// answers ValueDescriptor::kFound or kMissing and points value into the record (never past its
// end).
#pragma once

#include <cstdint>
#include <cstring>

#include "common/FieldHandling/ValueDescriptor.h"

// An offset-table entry.
inline uint32_t readTableWord(const unsigned char* at) {
  uint16_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// From start to end (hasEnd false: the record's end), cut by the record's end; missing when the
// record ends at or before start.
inline int readFixedPlaceValue(const unsigned char* record, uint32_t recordLength,
                               uint32_t start, bool hasEnd, uint32_t end, ValueSlice& value) {
  const uint32_t endOffset = hasEnd && end < recordLength ? end : recordLength;
  const uint32_t from = start < recordLength ? start : recordLength;
  value.data = const_cast<unsigned char*>(record) + from;
  value.length = 0;
  if (from >= endOffset) return ValueDescriptor::kMissing;
  value.length = endOffset - from;
  return ValueDescriptor::kFound;
}

// The length in bits of a found bit value whose bytes are available bytes long.
inline uint32_t bitValueLength(uint32_t available, int32_t bitOffset, uint32_t bitCount) {
  const uint64_t needed = (static_cast<uint64_t>(bitOffset) + bitCount + 7) / 8;
  return available < needed ? available * 8 - static_cast<uint32_t>(bitOffset) : bitCount;
}

// Whether a variable value of an offset-table record, from its entry s up to end (the next
// entry, or the record's length for the last value), lies whole within the record's length
// bytes as a build writes it: 0 < s < end <= length, two tests. Such a value is the slice
// [s, end) and found; readOffsetTableValue reads every other case.
inline bool isWholeTableValue(uint32_t s, uint32_t end, uint32_t length) {
  return s - 1 < end - 1 && end - 1 < length;
}

// The value of an offset-table record whose 2-byte entry (machine byte order) is at
// offsetWordPosition; the next value's entry is at nextWordPosition, -1 for the last value, which
// runs to the record's end. An entry of 0 or beyond the record's end: missing.
inline int readOffsetTableValue(const unsigned char* record, uint32_t recordLength,
                                int32_t offsetWordPosition, int32_t nextWordPosition,
                                ValueSlice& value) {
  int answer = ValueDescriptor::kMissing;
  value.data = const_cast<unsigned char*>(record);
  value.length = 0;
  const auto n = static_cast<int64_t>(recordLength);
  if (n >= offsetWordPosition + 2) {
    const uint32_t s = readTableWord(record + offsetWordPosition);
    // An offset word beyond the record's end cannot come from a record this kind wrote: the
    // value is then missing rather than read past the record.
    if (s != 0 && s <= recordLength) {
      if (nextWordPosition == -1) {
        value = ValueSlice{const_cast<unsigned char*>(record) + s, recordLength - s};
        answer = ValueDescriptor::kFound;
      } else if (n < nextWordPosition + 2) {
        if (s < recordLength) {
          value = ValueSlice{const_cast<unsigned char*>(record) + s, recordLength - s};
        }
      } else {
        const uint32_t e = readTableWord(record + nextWordPosition);
        const uint32_t end = e != 0 && e < recordLength ? e : recordLength;
        if (s < recordLength) {
          value = ValueSlice{const_cast<unsigned char*>(record) + s, end > s ? end - s : 0};
        }
        answer = ValueDescriptor::kFound;
      }
    }
  }
  return answer;
}
