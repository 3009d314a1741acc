// Composition of joined records: the left record, the right record or both behind the 6-byte
// header that the join record descriptor reads (offset of the right side as an unsigned 32-bit
// word, then the sides present as an unsigned 16-bit word, both in the machine's byte order).
//
// Each operation lays its pieces out one after the other, each cut to the room the buffer has
// left; nothing is written beyond the capacity. *placed receives the bytes written and *fullSize
// the size of the whole joined record (6 + left length + right length); a caller that sees fewer
// bytes placed than the full size reports the cut. The first argument is not used.
#pragma once

#include <cstdint>

// Sides present in a joined record.
constexpr uint16_t kJoinedLeftOnly = 1;
constexpr uint16_t kJoinedRightOnly = 2;
constexpr uint16_t kJoinedBoth = 3;
constexpr int32_t kJoinedHeaderLength = 6;

// A left and a right record (kind 3); the offset field is the smaller of 6 + left length and
// the capacity.
void composeJoinedRecord(const void* unused, const unsigned char* left, int32_t leftLength,
                         const unsigned char* right, int32_t rightLength, unsigned char* buffer,
                         int64_t capacity, int32_t* placed, int32_t* fullSize);

// A left record alone (kind 1); the offset field as for composeJoinedRecord.
void composeLeftOnlyRecord(const void* unused, const unsigned char* left, int32_t leftLength,
                           unsigned char* buffer, int64_t capacity, int32_t* placed,
                           int32_t* fullSize);

// A right record alone (kind 2); the offset field is 6.
void composeRightOnlyRecord(const void* unused, const unsigned char* right, int32_t rightLength,
                            unsigned char* buffer, int64_t capacity, int32_t* placed,
                            int32_t* fullSize);
