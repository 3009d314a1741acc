// Bit ranges of layout fields and their overlap: bit fields inside a byte, across bytes, against
// positional fields, and fields without a place in the record.
#include "engine/records/vhfldrng.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/definitions/FieldRecords.h"

namespace TALVANE_UNITY_ID {

// A layout field placed by a bit part (byte, bit, count) or a positional part (start, length).
struct PlacedField {
  PositionPart place{};
  FieldDefinition field{};

  static PlacedField bits(int32_t byte, int32_t bit, int32_t count) {
    PlacedField f;
    f.place.subKind = 0;
    f.place.bit.bytePosition = byte;
    f.place.bit.bitLocation = bit;
    f.place.bit.bitCount = count;
    return f;
  }
  static PlacedField bytes(int32_t start, int32_t length) {
    PlacedField f;
    f.place.subKind = 1;
    f.place.positional.startPosition = start;
    f.place.positional.length = length;
    return f;
  }
  const FieldDefinition* get() {
    field.kind = 2;
    field.layout.positionPart = &place;
    return &field;
  }
};

TEST(FieldBitRanges, BitAndPositionalFieldsCountFromTheRecordStart) {
  struct Case {
    PlacedField field;
    int64_t first, last;
  } cases[] = {
      {PlacedField::bits(1, 1, 3), 0, 2},    {PlacedField::bits(1, 4, 6), 3, 8},
      {PlacedField::bits(3, 8, 1), 23, 23},  {PlacedField::bytes(1, 2), 0, 15},
      {PlacedField::bytes(3, 1), 16, 23},
  };
  for (Case& c : cases) {
    int64_t first = 0;
    int64_t last = 0;
    EXPECT_EQ(vhfield_bit_range(c.field.get(), &first, &last), 1);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
  // A delimited field and a value field have no place: no range.
  PlacedField delimited = PlacedField::bytes(1, 1);
  delimited.place.subKind = 2;
  FieldDefinition value{};
  value.kind = 3;
  int64_t first = 0;
  int64_t last = 0;
  EXPECT_EQ(vhfield_bit_range(delimited.get(), &first, &last), 0);
  EXPECT_EQ(vhfield_bit_range(&value, &first, &last), 0);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
}

TEST(FieldBitRanges, FieldsOverlapWhenTheyShareABit) {
  struct Case {
    PlacedField a, b;
    int overlap;
  } cases[] = {
      {PlacedField::bits(1, 1, 3), PlacedField::bits(1, 4, 6), 0},  // bits 0-2 and 3-8
      {PlacedField::bits(1, 1, 4), PlacedField::bits(1, 4, 6), 1},  // bit 3 in both
      {PlacedField::bits(1, 4, 6), PlacedField::bytes(2, 1), 1},    // bit 8 is byte 2's first
      {PlacedField::bits(1, 4, 5), PlacedField::bytes(2, 1), 0},
      {PlacedField::bytes(1, 4), PlacedField::bytes(5, 2), 0},
      {PlacedField::bytes(5, 2), PlacedField::bytes(1, 5), 1},
  };
  for (Case& c : cases) {
    EXPECT_EQ(vhfields_overlap(c.a.get(), c.b.get()), c.overlap);
    EXPECT_EQ(vhfields_overlap(c.b.get(), c.a.get()), c.overlap);
  }
  PlacedField delimited = PlacedField::bytes(1, 4);
  delimited.place.subKind = 2;
  PlacedField positional = PlacedField::bytes(1, 4);
  EXPECT_EQ(vhfields_overlap(delimited.get(), positional.get()), 0);
}

}  // namespace TALVANE_UNITY_ID
