// Composition of joined records; see JoinedRecordComposer.h.
#include "common/FieldHandling/JoinedRecordComposer.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies as much of the piece as the room left takes; answers the bytes copied.
int64_t place(unsigned char* buffer, int64_t capacity, int64_t* at, const void* piece,
              int64_t length) {
  // *at starts at 0 and grows by no more than the room, so only a negative capacity makes this
  // difference negative; the clamp then lets nothing be copied.
  const int64_t room = std::max<int64_t>(0, capacity - *at);
  const int64_t n = std::min(room, std::max<int64_t>(0, length));
  if (n > 0) std::memcpy(buffer + *at, piece, static_cast<size_t>(n));
  *at += n;
  return n;
}

// Once a piece is cut, the later ones find no room, so the buffer holds an unbroken beginning of
// the joined record. With capacity 20, left 10 and right 8, the header and the left record take 16
// bytes, the right one is cut to 4, and *placed is 20 against a *fullSize of 24.
void compose(uint32_t offset, uint16_t kind, const unsigned char* left, int32_t leftLength,
             const unsigned char* right, int32_t rightLength, unsigned char* buffer,
             int64_t capacity, int32_t* placed, int32_t* fullSize) {
  int64_t at = 0;
  place(buffer, capacity, &at, &offset, sizeof offset);
  place(buffer, capacity, &at, &kind, sizeof kind);
  if (left != nullptr) place(buffer, capacity, &at, left, leftLength);
  if (right != nullptr) place(buffer, capacity, &at, right, rightLength);
  *placed = static_cast<int32_t>(at);
  *fullSize = kJoinedHeaderLength + std::max(0, leftLength) + std::max(0, rightLength);
}

// Adds in 64 bits, so a left length near the 32-bit limit does not wrap. A left record of 30 bytes
// in a capacity of 20 gives 20, not 36: the right side then begins at the buffer's end and is
// empty.
uint32_t leftOffset(int32_t leftLength, int64_t capacity) {
  const int64_t offset = kJoinedHeaderLength + static_cast<int64_t>(std::max(0, leftLength));
  return static_cast<uint32_t>(std::max<int64_t>(0, std::min(offset, capacity)));
}

}  // namespace

void composeJoinedRecord(const void*, const unsigned char* left, int32_t leftLength,
                         const unsigned char* right, int32_t rightLength, unsigned char* buffer,
                         int64_t capacity, int32_t* placed, int32_t* fullSize) {
  compose(leftOffset(leftLength, capacity), kJoinedBoth, left, leftLength, right, rightLength,
          buffer, capacity, placed, fullSize);
}

void composeLeftOnlyRecord(const void*, const unsigned char* left, int32_t leftLength,
                           unsigned char* buffer, int64_t capacity, int32_t* placed,
                           int32_t* fullSize) {
  compose(leftOffset(leftLength, capacity), kJoinedLeftOnly, left, leftLength, nullptr, 0, buffer,
          capacity, placed, fullSize);
}

void composeRightOnlyRecord(const void*, const unsigned char* right, int32_t rightLength,
                            unsigned char* buffer, int64_t capacity, int32_t* placed,
                            int32_t* fullSize) {
  // This offset is not lowered to the capacity; in a buffer shorter than 6 bytes the header itself
  // is cut.
  compose(kJoinedHeaderLength, kJoinedRightOnly, nullptr, 0, right, rightLength, buffer, capacity,
          placed, fullSize);
}
