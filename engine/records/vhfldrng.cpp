// Bit ranges of layout fields; see vhfldrng.h.
#include "engine/records/vhfldrng.h"

#include "engine/definitions/FieldRecords.h"

namespace {

// Of these two place kinds, only positional and bit places yield a range.
constexpr int32_t kFieldRangeLayoutField = 2;
constexpr int32_t kFieldRangeBitPlace = 0;
constexpr int32_t kFieldRangePositionalPlace = 1;

}  // namespace

int vhfield_bit_range(const FieldDefinition* field, int64_t* first, int64_t* last) {
  *first = -1;
  *last = -1;
  if (field == nullptr || field->kind != kFieldRangeLayoutField ||
      field->layout.positionPart == nullptr) {
    return 0;
  }
  const PositionPart& place = *field->layout.positionPart;
  // Byte 3, bit 2, 4 bits gives first = 2 x 8 + 2 - 1 = 17 and last = 20.
  if (place.subKind == kFieldRangeBitPlace) {
    *first = (static_cast<int64_t>(place.bit.bytePosition) - 1) * 8 + place.bit.bitLocation - 1;
    *last = *first + place.bit.bitCount - 1;
    return 1;
  }
  // Start 3, length 2 gives bits 16 to 31, so this field shares bits 17 to 20 with the bit field
  // above.
  if (place.subKind == kFieldRangePositionalPlace) {
    *first = (static_cast<int64_t>(place.positional.startPosition) - 1) * 8;
    *last = *first + static_cast<int64_t>(place.positional.length) * 8 - 1;
    return 1;
  }
  return 0;
}

int vhfields_overlap(const FieldDefinition* a, const FieldDefinition* b) {
  int64_t firstA = 0;
  int64_t lastA = 0;
  int64_t firstB = 0;
  int64_t lastB = 0;
  if (vhfield_bit_range(a, &firstA, &lastA) == 0 || vhfield_bit_range(b, &firstB, &lastB) == 0) {
    return 0;
  }
  // Both ends are inclusive: ranges 0 to 15 and 16 to 31 are neighbours without a common bit,
  // while 0 to 16 and 16 to 31 overlap.
  return firstA <= lastB && firstB <= lastA ? 1 : 0;
}
