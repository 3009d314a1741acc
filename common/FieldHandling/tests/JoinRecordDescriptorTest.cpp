// Joined records: the 6-byte header with its right-side offset and side indicator, values read
// from their side, records built as far as they fit, lengths of general and fixed sides, the
// field offsets in the record value, and the classes of the side values.
#include "common/FieldHandling/JoinRecordDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/EnclosedDelimitedFieldValue.h"
#include "common/FieldHandling/MixedRecordDescriptor.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Checks how two record descriptors are combined into one for joined records, whose layout is a
// 6-byte header, the left side's bytes and then the right side's. Most tests build records or
// write them by hand with header(), then read fields back through the descriptor and compare
// bytes, positions and the dynamic type of the value objects. Join sets up two sides of constant
// length, and build() runs a builder against a bounded area. Reading follows one order: look up
// the value, let a processed-record object analyse the record, then extract with that object. The
// death tests match the number and class name in the message of an internal stop.
std::unique_ptr<ValueFormat> charFormat(uint32_t length, bool fixed) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  if (fixed) {
    creator->designateFixedChar(length, kEncodingDefaultAscii);
  } else {
    creator->designateVariableChar(length, kEncodingDefaultAscii);
  }
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

const unsigned char* bytesOf(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Writes the right-side offset into bytes 0 to 3 and the side indicator into bytes 4 and 5, both
// in the machine's own byte order because they are copied from memory. header(16, 3) describes a
// 10-byte left side, since 6 + 10 = 16, with both sides present.
std::string header(int32_t right, int16_t indicator) {
  std::string h(6, '\0');
  std::memcpy(&h[0], &right, 4);
  std::memcpy(&h[4], &indicator, 2);
  return h;
}

// Positional sides: left field id 1 at 2 (3 bytes), right field id 2 at 2 (2 bytes).
struct Join {
  // Both sides are declared before owner, so they are destroyed after the joined descriptor that
  // was given their addresses.
  UserRecordDescriptorImp left;
  UserRecordDescriptorImp right;
  std::unique_ptr<RecordDescriptor> owner;
  // Borrowed from owner, which does the deleting. It gives the tests the implementation's own
  // methods, such as buildPairedRecord.
  JoinRecordDescriptorImp* d = nullptr;

  Join(uint32_t leftLength, uint32_t rightLength, bool fixed) {
    for (auto* side : {&left, &right}) side->createDefaultScanner();
    // Equal minimum and maximum make the side's length constant, which the fixed form needs; fixed
    // then decides which of the two forms is built.
    left.setMinimumLength(leftLength);
    left.setMaximumLength(leftLength);
    right.setMinimumLength(rightLength);
    right.setMaximumLength(rightLength);
    owner.reset(newJoinRecordDescriptor(&left, &right, fixed));
    d = dynamic_cast<JoinRecordDescriptorImp*>(owner.get());
    // The last argument picks the side, 1 for left and 2 for right, and the offset counts from the
    // start of that side. Field 1 at offset 2 therefore lies at byte 6 + 2 = 8 of a joined record.
    // The format is a temporary that is gone once the statement ends.
    d->addPositionalField(CustomValueId(1), 2, charFormat(3, true).get(), 1);
    d->addPositionalField(CustomValueId(2), 2, charFormat(2, true).get(), 2);
  }
  // Keeps two failures apart: "<unknown>" means the descriptor has no value with this id,
  // "<missing>" means the value exists but this record does not supply it, for instance a right
  // field in a left-only record.
  std::string read(const std::string& record, int32_t id) {
    const ValueDescriptor* value = d->getFieldValue(CustomValueId(id));
    if (value == nullptr) return "<unknown>";
    std::unique_ptr<ProcessedRecordInformation> info(d->newProcessedRecordInformation());
    // The analysis has to come before extractValue, which is handed info to find the sides of this
    // record.
    info->processRecord(bytesOf(record), static_cast<uint32_t>(record.size()));
    std::vector<unsigned char> scratch(64);
    ValueSlice work{scratch.data(), 64};
    ValueSlice out{};
    ValueExtractionInformation information{};
    if (value->extractValue(bytesOf(record), static_cast<uint32_t>(record.size()), info.get(),
                            work, out, information) != ValueDescriptor::kFound) {
      return "<missing>";
    }
    // The bytes are copied into the string while record and scratch still exist, so the result
    // depends on neither.
    return std::string(reinterpret_cast<const char*>(out.data), out.length);
  }
};

// Outcome of one builder call. whole is the builder's own return value, and position is the end
// position in the area, counting the one byte in front of the record.
struct Built {
  bool whole = false;
  uint64_t position = 0;
  std::string bytes;
};

// Builds at position 1 of an area with room bytes behind it.
template <class Build>
Built build(size_t room, Build&& call) {
  // The extra byte at index 0 lets the record start at position 1, so a builder that mixed up the
  // absolute position with the record's length would show. With room 12 the area has 13 bytes and
  // is full at position 13.
  std::vector<unsigned char> area(room + 1, '#');
  RecordOutputArea out{area.data(), room + 1, 1};
  Built b;
  b.whole = call(out);
  b.position = out.position;
  // Leaves out the leading byte: an end position of 13 gives 12 record bytes.
  b.bytes.assign(reinterpret_cast<char*>(area.data()) + 1, out.position - 1);
  return b;
}

TEST(JoinRecords, SingleSideRecords) {
  Join j(10, 8, false);
  const std::string left = "0123456789";
  const std::string right = "abcdefgh";
  const Built l = build(40, [&](RecordOutputArea& out) {
    return j.d->buildSingleSideRecord(bytesOf(left), 10, 1, out);
  });
  EXPECT_TRUE(l.whole);
  // The offset field is filled although no right side follows: it marks the end of the left side,
  // 6 + 10 = 16.
  EXPECT_EQ(l.bytes, header(16, 1) + left);
  // Left offset 2 is byte 8 of the joined record, where "0123456789" has "234".
  EXPECT_EQ(j.read(l.bytes, 1), "234");
  EXPECT_EQ(j.read(l.bytes, 2), "<missing>");
  const Built r = build(40, [&](RecordOutputArea& out) {
    return j.d->buildSingleSideRecord(bytesOf(right), 8, 2, out);
  });
  EXPECT_TRUE(r.whole);
  // With no left side the right one starts directly behind the header, so the offset is 6 and
  // field 2 is read at 6 + 2 = 8.
  EXPECT_EQ(r.bytes, header(6, 2) + right);
  EXPECT_EQ(j.read(r.bytes, 2), "cd");
  EXPECT_EQ(j.read(r.bytes, 1), "<missing>");
  const Built p = build(40, [&](RecordOutputArea& out) {
    return j.d->buildPairedRecord(bytesOf(left), 10, bytesOf(right), 8, out);
  });
  EXPECT_TRUE(p.whole);
  // Indicator 3 stands for both sides, 1 and 2 for one side alone. Field 2 now lies at 16 + 2 =
  // 18, yet reads the same "cd" as in the right-only record.
  EXPECT_EQ(p.bytes, header(16, 3) + left + right);
  EXPECT_EQ(j.read(p.bytes, 1), "234");
  EXPECT_EQ(j.read(p.bytes, 2), "cd");
  // The side indicator is the 2-byte value at 4.
  uint32_t byte = 0;
  int32_t bit = 0;
  // byte is meaningful only if the call reports a fixed position, hence the ASSERT in front of the
  // comparison.
  ASSERT_TRUE(getSideIndicatorValue(j.d)->getFixedPosition(byte, bit));
  EXPECT_EQ(byte, 4u);
  EXPECT_EQ(getSideIndicatorLength(j.d), 2);
}

TEST(JoinRecords, ARecordIsCutWhereTheRoomEnds) {
  Join j(10, 8, false);
  const std::string left = "0123456789";
  const std::string right = "abcdefgh";
  struct Case {
    const char* name;
    size_t room;
    std::string expected;
  };
  // The offset field holds the smaller of 6 + left length and the room. Room 12 leaves 6 bytes for
  // the left side and stores 12; room 4 stores 4 and cuts the header before its indicator; room 20
  // stores 16 and leaves 20 - 16 = 4 bytes for the right side.
  const std::vector<Case> cases = {
      {"room inside the left side", 12, header(12, 3) + "012345"},
      {"room inside the header", 4, header(4, 3).substr(0, 4)},
      {"room inside the right side", 20, header(16, 3) + left + "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Built b = build(c.room, [&](RecordOutputArea& out) {
      return j.d->buildPairedRecord(bytesOf(left), 10, bytesOf(right), 8, out);
    });
    EXPECT_FALSE(b.whole);
    // A cut record fills the area to its last byte, and position moves with it.
    EXPECT_EQ(b.position, 1 + c.room);
    EXPECT_EQ(b.bytes, c.expected);
  }
}

TEST(JoinRecords, LengthsOfGeneralSides) {
  UserRecordDescriptorImp left;
  UserRecordDescriptorImp right;
  left.setMinimumLength(10);
  left.setMaximumLength(30);
  right.setMinimumLength(20);
  right.setMaximumLength(40);
  // The fixed form is asked for here, but the sides have ranges of lengths, so the general class
  // is expected all the same.
  std::unique_ptr<RecordDescriptor> d(newJoinRecordDescriptor(&left, &right, true));
  EXPECT_EQ(typeid(*d), typeid(JoinRecordDescriptorImp));  // sides of variable length
  // The shortest record holds just the shorter side: 6 + 10 = 16. The longest holds both at full
  // length: 6 + 30 + 40 = 76.
  EXPECT_EQ(d->getMinimumLength(), 16u);
  EXPECT_EQ(d->getMaximumLength(), 76u);
  // The start value 9 shows that the call sets the length to 0 even when it returns false.
  uint32_t length = 9;
  EXPECT_FALSE(d->getHeaderLength(&length));
  EXPECT_EQ(length, 0u);
}

TEST(JoinRecords, FixedSidesHaveFixedPositions) {
  Join j(8, 12, true);
  ASSERT_NE(dynamic_cast<FixedSidesPairedJoinRecordDescriptorImp*>(j.d), nullptr);
  // Minimum and maximum agree because the fixed form counts both sides at full length: 6 + 8 + 12
  // = 26.
  EXPECT_EQ(j.d->getMinimumLength(), 26u);
  EXPECT_EQ(j.d->getMaximumLength(), 26u);
  uint32_t byte = 0;
  int32_t bit = 0;
  ASSERT_TRUE(j.d->getFieldValue(CustomValueId(2))->getFixedPosition(byte, bit));
  // Header 6, left side 8 and field offset 2 add up to 16. The left field needs only 6 + 2 = 8.
  EXPECT_EQ(byte, 16u);
  ASSERT_TRUE(j.d->getFieldValue(CustomValueId(1))->getFixedPosition(byte, bit));
  EXPECT_EQ(byte, 8u);
  // General sides have none.
  Join general(8, 12, false);
  // The lengths are the same as above, but a general join can also build right-only records, where
  // this field lies at 8 instead of 16.
  EXPECT_FALSE(general.d->getFieldValue(CustomValueId(2))->getFixedPosition(byte, bit));
  // The fixed right side holds for every record the fixed form builds.
  const std::string left = "01234567";
  const std::string right = "abcdefghijkl";
  const Built p = build(40, [&](RecordOutputArea& out) {
    return j.d->buildPairedRecord(bytesOf(left), 8, bytesOf(right), 12, out);
  });
  EXPECT_EQ(p.bytes.substr(16, 2), j.read(p.bytes, 2));
}

// A right-only record would put the right side at 6, while the fixed form promises its fields
// behind an 8-byte left side. The builder stops rather than write a record that breaks that
// promise. The area of 40 bytes has ample room, so space is not the cause.
TEST(JoinRecordsDeathTest, FixedSidesBuildNoRightOnlyRecord) {
  Join j(8, 12, true);
  std::vector<unsigned char> area(40);
  RecordOutputArea out{area.data(), area.size(), 0};
  const std::string right = "abcdefghijkl";
  EXPECT_DEATH(j.d->buildSingleSideRecord(bytesOf(right), 12, 2, out),
               "118 in common/FieldHandling FixedSidesPairedJoinRecordDescriptorImp");
}

TEST(JoinRecords, TheRecordValueIsTheLeftThenTheRightRecordValue) {
  Join j(4, 3, false);
  j.left.setRecordValueId(CustomValueId(10));
  j.right.setRecordValueId(CustomValueId(11));
  j.d->setRecordValueId(CustomValueId(99));
  ASSERT_NE(dynamic_cast<const CompositeFieldValue*>(j.d->getFieldValue(CustomValueId(99))),
            nullptr);
  const std::string record = header(10, 3) + "LEFTrgt";
  // The offset 10 ends the 4-byte left side, and the two side values come out joined without the
  // header.
  EXPECT_EQ(j.read(record, 99), "LEFTrgt");
  // A missing left side adds nothing to the value and does not make it "<missing>".
  EXPECT_EQ(j.read(header(6, 2) + "rgt", 99), "rgt");
}

TEST(JoinRecords, FieldOffsetsInTheRecordValue) {
  UserRecordDescriptorImp left;
  UserRecordDescriptorImp right;
  left.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
  right.createDefaultScanner();
  const auto format = charFormat(10, false);
  // The second and fifth arguments are the first and last field; 0 as the last one leaves the end
  // open. For the left side "ab,cdx" the value is "cdx", the comma after "ab" being the separator.
  left.addSingleDelimitedField(CustomValueId(10), 2, 0, false, 0, 0, false, format.get());
  left.setRecordValueId(CustomValueId(10));  // the left record value: from field 2 on
  std::unique_ptr<RecordDescriptor> d(newJoinRecordDescriptor(&left, &right, false));
  const std::string paired = header(12, 3) + "ab,cd" + "x" + "RIGHT";
  uint32_t offset = 0;
  // Right field at 14 (side offset 2): behind the left record value "cd" + "x"... of length 3.
  ASSERT_TRUE(d->getFieldOffset(bytesOf(paired), 17, 14, 2, &offset));
  EXPECT_EQ(offset, 2u + 3u);
  // Position 7 is in the left side, so only the 6 header bytes are taken off: 7 - 6 = 1.
  ASSERT_TRUE(d->getFieldOffset(bytesOf(paired), 17, 7, 2, &offset));
  EXPECT_EQ(offset, 1u);
  const std::string rightOnly = header(6, 2) + "RIGHT";
  // Without a left side there is no left value to add, so position 8 gives 8 - 6 = 2.
  ASSERT_TRUE(d->getFieldOffset(bytesOf(rightOnly), 11, 8, 2, &offset));
  EXPECT_EQ(offset, 2u);
}

TEST(JoinRecords, SideValueClasses) {
  UserRecordDescriptorImp left;
  UserRecordDescriptorImp right;
  left.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
  right.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
  right.addEnclosingCharacters("\"", "\"");
  const auto format = charFormat(10, false);
  // Three kinds of left value follow: a single field, a range over fields 1 to 2, and a bit field.
  // Just the first gets the specialised left-side class below; the others share JoinSideValue with
  // the right-side values.
  left.addSingleDelimitedField(CustomValueId(1), 2, 0, false, 2, 0, false, format.get());
  left.addSingleDelimitedField(CustomValueId(2), 1, 0, false, 2, 0, false, format.get());
  left.addBitField(CustomValueId(3), 0, 1, 3);
  right.addSingleDelimitedField(CustomValueId(4), 2, 0, false, 2, 0, false, format.get());
  right.addEnclosedDelimitedField(CustomValueId(5), 1, 0, false, 1, 0, false, format.get());
  std::unique_ptr<RecordDescriptor> owner(newJoinRecordDescriptor(&left, &right, false));
  auto* d = dynamic_cast<JoinRecordDescriptorImp*>(owner.get());
  EXPECT_EQ(typeid(*d->getFieldValue(CustomValueId(1))),
            typeid(JoinLeftSideValue<SingleDelimitedFieldValue>));
  EXPECT_EQ(typeid(*d->getFieldValue(CustomValueId(2))), typeid(JoinSideValue));
  EXPECT_EQ(typeid(*d->getFieldValue(CustomValueId(3))), typeid(JoinSideValue));
  EXPECT_EQ(typeid(*d->getFieldValue(CustomValueId(4))), typeid(JoinSideValue));  // reduced
  EXPECT_EQ(typeid(*d->getFieldValue(CustomValueId(5))), typeid(JoinSideValue));
  EXPECT_EQ(d->getFieldValue(CustomValueId(6)), nullptr);
  std::unique_ptr<ProcessedRecordInformation> info(d->newProcessedRecordInformation());
  using Inline = InlineJoinProcessedRecordInformation<DelimitedUserProcessedRecordInformation,
                                                      DelimitedUserProcessedRecordInformation>;
  // Both sides are delimited, so the analysis object is the inline template with the delimited
  // class for each side.
  EXPECT_NE(dynamic_cast<Inline*>(info.get()), nullptr);
  // The left side is "a,bc", 4 bytes, so the right side starts at 10. Its first field has a comma
  // inside the quotes, and its second has a doubled quote.
  const std::string record = header(10, 3) + "a,bc" + "\"x,y\",\"p\"\"q\"";
  info->processRecord(bytesOf(record), static_cast<uint32_t>(record.size()));
  struct Case {
    int32_t id;
    std::string expected;
  };
  // Value 2 keeps the separator between its two fields. Value 4 loses its enclosing quotes and has
  // the doubled quote reduced to one, while value 5 keeps its quotes and the comma inside them
  // does not split it.
  for (const Case& c : std::vector<Case>{{1, "bc"}, {2, "a,bc"}, {4, "p\"q"}, {5, "\"x,y\""}}) {
    SCOPED_TRACE(c.id);
    std::vector<unsigned char> scratch(64);
    ValueSlice work{scratch.data(), 64};
    ValueSlice out{};
    ValueExtractionInformation information{};
    ASSERT_EQ(d->getFieldValue(CustomValueId(c.id))
                  ->extractValue(bytesOf(record), static_cast<uint32_t>(record.size()),
                                 info.get(), work, out, information),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), c.expected);
  }
  // Value 1 is field 2 and value 2 covers fields 1 to 2, so they share field 2.
  EXPECT_TRUE(d->valuesOverlap(CustomValueId(1), CustomValueId(2)));
  EXPECT_TRUE(d->isRecordDataValue(CustomValueId(4)));
}

TEST(JoinRecords, MixedSidesLocateTheirTypes) {
  UserRecordDescriptorImp a;
  UserRecordDescriptorImp b;
  for (auto* t : {&a, &b}) t->createDefaultScanner();
  std::unique_ptr<RecordDescriptor> left(newMixedRecordDescriptor());
  auto& mixed = dynamic_cast<MixedRecordDescriptorImp&>(*left);
  mixed.addRecordDescriptor(&a);
  mixed.addRecordDescriptor(&b);
  // Defined on b alone, which is type 1 because it was added second; type 0 has no value for this
  // id.
  b.addPositionalField(CustomValueId(1), 1, charFormat(2, true).get());
  UserRecordDescriptorImp right;
  right.createDefaultScanner();
  std::unique_ptr<RecordDescriptor> owner(newJoinRecordDescriptor(left.get(), &right, false));
  auto* d = dynamic_cast<JoinRecordDescriptorImp*>(owner.get());
  EXPECT_EQ(typeid(*d->getFieldValue(CustomValueId(1))), typeid(JoinLeftSideValue<IndexedValue>));
  // The 6-byte join header and the 2-byte type index of the mixed left side.
  EXPECT_EQ(d->getControlLength(), 8);
  uint16_t type = 1;
  const std::string side = std::string(reinterpret_cast<char*>(&type), 2) + "wxyz";
  std::unique_ptr<ProcessedRecordInformation> info(d->newProcessedRecordInformation());
  // The side has 2 index bytes and 4 data bytes, so it ends at 6 + 6 = 12. Type data starts at 8,
  // and offset 1 reads bytes 9 and 10, "xy".
  const std::string record = header(12, 1) + side;
  info->processRecord(bytesOf(record), 12);
  // No work area is supplied: this value has to be delivered without one.
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  ValueExtractionInformation information{};
  ASSERT_EQ(d->getFieldValue(CustomValueId(1))->extractValue(bytesOf(record), 12, info.get(), work,
                                                             out, information),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), "xy");
}

// Each EXPECT_DEATH statement runs in a child process, so j stays usable from one check to the
// next.
TEST(JoinRecordsDeathTest, BrokenInvariantsStop) {
  Join j(4, 4, false);
  uint32_t length = 0;
  EXPECT_DEATH(j.d->clone(), "92 in common/FieldHandling JoinRecordDescriptorImp");
  EXPECT_DEATH(j.d->getRecordLength(nullptr, &length),
               "799 in common/FieldHandling JoinRecordDescriptorImp");
  // 3 is valid as a side indicator for both sides, but it names no single side.
  EXPECT_DEATH(j.d->getSide(3), "474 in common/FieldHandling JoinRecordDescriptorImp");
  // Side 1 was already attached when the join was created.
  EXPECT_DEATH(j.d->attachSide(&j.left, 1), "405 in common/FieldHandling JoinRecordDescriptorImp");
  const std::string record = header(10, 3) + "abcdefgh";
  // Position 4 lies inside the 6-byte header, so it belongs to neither side.
  EXPECT_DEATH(j.d->getFieldOffset(bytesOf(record), 14, 4, 2, &length),
               "817 in common/FieldHandling JoinRecordDescriptorImp");
  UserRecordDescriptorImp user;
  // A plain user descriptor is not a join and has no side indicator.
  EXPECT_DEATH(getSideIndicatorValue(&user), "181 in common/FieldHandling JoinRecordDescriptor");
}

}  // namespace TALVANE_UNITY_ID
