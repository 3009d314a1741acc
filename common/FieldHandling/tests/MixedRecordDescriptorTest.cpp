// Mixed record streams: the type index in front of each record, fields defined on every type and
// read by the record's type, the inline classes for types of one kind, the lengths, building
// records through the C helpers, updates by type, and the internal errors.
#include "common/FieldHandling/MixedRecordDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Checks streams whose records can be of several types, each record led by a 2-byte index that
// says which type's descriptor applies. Stream owns the type descriptors and registers them with
// one mixed descriptor; typed() writes the matching records by hand. Reads and updates first
// analyse the record, and the index then selects the type whose value is used. The tests also
// cover the special case of a single type, where the index disappears, and the choice between
// inline and general classes. Internal stops are matched by the number and class name in their
// message.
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

// Puts the index in front in the machine's own byte order, so typed(1, "ab") is 4 bytes long.
std::string typed(uint16_t type, const std::string& record) {
  return std::string(reinterpret_cast<const char*>(&type), 2) + record;
}

// Record types of positional user records (minimum, maximum) or comma-delimited ones.
struct Stream {
  // Held by pointer so that a descriptor keeps its address when the vector grows: d is given these
  // addresses, and the add methods return references to them. Declared before owner, so the types
  // outlive the mixed descriptor.
  std::vector<std::unique_ptr<UserRecordDescriptorImp>> types;
  std::unique_ptr<RecordDescriptor> owner{newMixedRecordDescriptor()};
  // Initialised from owner, so it has to be declared after it. The reference form of the cast
  // throws if the factory hands out another class.
  MixedRecordDescriptorImp& d = dynamic_cast<MixedRecordDescriptorImp&>(*owner);

  // The order of the add calls sets the type index: the first type added is 0, the next 1. The
  // returned reference lets a test define fields on that type alone.
  UserRecordDescriptorImp& addPositional(uint32_t minimum, uint32_t maximum) {
    types.push_back(std::make_unique<UserRecordDescriptorImp>());
    types.back()->createDefaultScanner();
    types.back()->setMinimumLength(minimum);
    types.back()->setMaximumLength(maximum);
    d.addRecordDescriptor(types.back().get());
    return *types.back();
  }
  UserRecordDescriptorImp& addDelimited() {
    types.push_back(std::make_unique<UserRecordDescriptorImp>());
    types.back()->createSeparatorScanner(",", 1, kEncodingAscii, " \t");
    d.addRecordDescriptor(types.back().get());
    return *types.back();
  }
  // "<unknown>" means no type has a value with this id; "<missing>" means the id is known but this
  // record's type or content does not supply it.
  std::string read(const std::string& record, int32_t id) {
    const ValueDescriptor* value = d.getFieldValue(CustomValueId(id));
    if (value == nullptr) return "<unknown>";
    std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
    info->processRecord(bytesOf(record), static_cast<uint32_t>(record.size()));
    // These reads are given no work area, so the values have to be delivered without one.
    ValueSlice work{nullptr, 0};
    ValueSlice out{};
    ValueExtractionInformation information{};
    if (value->extractValue(bytesOf(record), static_cast<uint32_t>(record.size()), info.get(),
                            work, out, information) != ValueDescriptor::kFound) {
      return "<missing>";
    }
    return std::string(reinterpret_cast<const char*>(out.data), out.length);
  }
};

TEST(MixedRecords, AFieldIsReadAsTheRecordsTypePlacesIt) {
  Stream s;
  s.addPositional(10, 100);
  UserRecordDescriptorImp& second = s.addPositional(4, 80);
  // The index is added to the longest type for the maximum, 2 + 100, and to the shortest for the
  // minimum, 2 + 4.
  EXPECT_EQ(s.d.getMaximumLength(), 102u);
  EXPECT_EQ(s.d.getMinimumLength(), 6u);
  EXPECT_EQ(s.d.getControlLength(), 2);
  // Adding a field through the mixed descriptor defines it on both types; the next call on second
  // reaches that one only.
  EXPECT_TRUE(s.d.addPositionalField(CustomValueId(1), 2, charFormat(3, true).get()));
  second.addPositionalField(CustomValueId(2), 0, charFormat(2, true).get());  // type 1 only
  const ValueDescriptor* value = s.d.getFieldValue(CustomValueId(1));
  // Both types hold a positional value for this id, which allows the inline class for a single
  // kind of value.
  EXPECT_NE(dynamic_cast<const InlineIndexedValueOfSingleType<PositionalFieldValue>*>(value),
            nullptr);
  // The field's offset 2 counts from behind the index, so it is byte 4 of the whole record.
  EXPECT_EQ(s.read(typed(0, "abcdefgh"), 1), "cde");
  EXPECT_EQ(s.read(typed(1, "ABCDEFGH"), 1), "CDE");
  // Type 1 defines the id, so it is known to the stream, but a record of type 0 has no such field.
  EXPECT_EQ(s.read(typed(0, "abcdefgh"), 2), "<missing>");
  EXPECT_EQ(s.read(typed(1, "ABCDEFGH"), 2), "AB");
  EXPECT_EQ(s.read(typed(7, "ABCDEFGH"), 1), "<missing>");  // a type the stream does not have
  // One byte is too short to hold even the type index.
  EXPECT_EQ(s.read("A", 1), "<missing>");
  EXPECT_EQ(s.d.getFieldValue(CustomValueId(3)), nullptr);
  uint32_t header = 0;
  EXPECT_TRUE(s.d.getHeaderLength(&header));
  EXPECT_EQ(header, 2u);
}

TEST(MixedRecords, TheRecordValueIsEachTypesWholeRecord) {
  Stream s;
  s.addPositional(1, 10).setRecordValueId(CustomValueId(10));
  s.addPositional(1, 10).setRecordValueId(CustomValueId(11));
  // The stream's record value leads to the record value of whichever type the record has, though
  // the two types use different ids, 10 and 11.
  s.d.setRecordValueId(CustomValueId(99));
  ASSERT_NE(dynamic_cast<const IndexedValue*>(s.d.getFieldValue(CustomValueId(99))), nullptr);
  EXPECT_EQ(s.read(typed(1, "whole"), 99), "whole");
}

TEST(MixedRecords, DelimitedTypesAreAnalysedByTheirOwnScanner) {
  Stream s;
  s.addDelimited();
  s.addDelimited();
  s.d.addSingleDelimitedField(CustomValueId(1), 2, 0, false, 2, 0, false,
                              charFormat(10, false).get());
  std::unique_ptr<ProcessedRecordInformation> info(s.d.newProcessedRecordInformation());
  // Both types are delimited, so their analysis objects can sit inline in one template class.
  EXPECT_NE(dynamic_cast<InlineMixedProcessedRecordInformationOfSingleType<
                DelimitedUserProcessedRecordInformation>*>(info.get()),
            nullptr);
  EXPECT_NE(dynamic_cast<const InlineIndexedValueOfSingleType<SingleDelimitedFieldValue>*>(
                s.d.getFieldValue(CustomValueId(1))),
            nullptr);
  // The scanner starts behind the index: field 2 of "a,bc,d" is "bc".
  EXPECT_EQ(s.read(typed(1, "a,bc,d"), 1), "bc");
  // The record has one field, so field 2 is missing.
  EXPECT_EQ(s.read(typed(0, "a"), 1), "<missing>");
}

TEST(MixedRecords, TypesOfSeveralKindsUseTheGeneralClasses) {
  Stream s;
  s.addPositional(1, 10);
  s.addDelimited().addSingleDelimitedField(CustomValueId(1), 1, 0, false, 1, 0, false,
                                           charFormat(10, false).get());
  std::unique_ptr<ProcessedRecordInformation> info(s.d.newProcessedRecordInformation());
  // typeid demands the exact class. A positional and a delimited type together rule out the inline
  // form for types of one kind.
  EXPECT_EQ(typeid(*info), typeid(MixedProcessedRecordInformation));
  EXPECT_EQ(s.read(typed(1, "x,y"), 1), "x");
}

TEST(MixedRecords, OneTypeIsTheTypeItself) {
  Stream s;
  UserRecordDescriptorImp& only = s.addPositional(10, 10);
  s.d.addPositionalField(CustomValueId(1), 1, charFormat(2, true).get());
  // With one type there is nothing to tell apart, so records carry no index and the lengths are
  // the type's own.
  EXPECT_EQ(s.d.getControlLength(), 0);
  EXPECT_EQ(s.d.getMaximumLength(), 10u);
  // The very same object as in the type, with no indexed value around it. Offset 1 is thus byte 1
  // of the record, and the read below gives "12".
  EXPECT_EQ(s.d.getFieldValue(CustomValueId(1)), only.getFieldValue(CustomValueId(1)));
  EXPECT_EQ(s.read("0123456789", 1), "12");
  const std::string record = "0123456789";
  unsigned char buffer[12];
  uint32_t length = 0;
  int result = -1;
  const RecordDescriptor* d = &s.d;  // as the factory hands it out
  EXPECT_EQ(mixed_record_descriptor_get_mixed_length(d, bytesOf(record), 10), 10);
  // A capacity of exactly 10 is enough, because no index bytes are written.
  mixed_record_descriptor_build_record(d, bytesOf(record), 10, 0, buffer, 10, &length,
                                       &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), record);
}

TEST(MixedRecords, BuildingNeedsRoomForTheTypeIndex) {
  Stream s;
  s.addPositional(10, 10);
  s.addPositional(10, 10);
  const std::string record = "0123456789";
  const RecordDescriptor* d = &s.d;
  EXPECT_EQ(mixed_record_descriptor_get_mixed_length(d, bytesOf(record), 10), 12);
  unsigned char buffer[12];
  std::memset(buffer, '#', sizeof buffer);
  uint32_t length = 99;
  int result = -1;
  // The record needs 2 + 10 = 12 bytes. With 11 the result is 1 and the first byte still has its
  // filler, so not even the index was written.
  mixed_record_descriptor_build_record(d, bytesOf(record), 10, 1, buffer, 11, &length, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(buffer[0], '#');
  mixed_record_descriptor_build_record(d, bytesOf(record), 10, 1, buffer, 12, &length, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(length, 12u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), typed(1, record));
}

TEST(MixedRecords, FieldOffsetsLieBehindTheTypeIndex) {
  Stream s;
  s.addPositional(1, 20);
  s.addPositional(1, 20);
  const std::string record = typed(1, "abcdefgh");
  uint32_t offset = 99;
  // Position 0 is within the index and belongs to no field.
  EXPECT_FALSE(s.d.getFieldOffset(bytesOf(record), 10, 0, 1, &offset));
  // The field would end at 8 + 4 = 12, past the 10 bytes of the record.
  EXPECT_FALSE(s.d.getFieldOffset(bytesOf(record), 10, 8, 4, &offset));
  // Position 4 less the 2 index bytes gives 2.
  EXPECT_TRUE(s.d.getFieldOffset(bytesOf(record), 10, 4, 2, &offset));
  EXPECT_EQ(offset, 2u);
}

TEST(MixedRecords, AnIndexedValueIsFixedOnlyWhereEveryTypeAgrees) {
  struct Case {
    const char* name;
    std::vector<uint32_t> offsets;  // per type, 99 for a type without the value
    bool fixed;
    uint32_t position;
  };
  // A common offset of 4 is reported as 6, behind the index. A type without the value does not
  // stand in the way, and a differing offset does so whether it comes first or last.
  const std::vector<Case> cases = {
      {"all at 4", {4, 4, 4}, true, 6},
      {"one type without it", {4, 99, 4}, true, 6},
      {"the types disagree", {4, 4, 7}, false, 0},
      {"the first disagrees", {3, 4, 4}, false, 0},
  };
  const auto format = charFormat(2, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedValue indexed(static_cast<uint32_t>(c.offsets.size()));
    for (uint32_t offset : c.offsets) {
      // The values are added in the order of the type index, and a null pointer holds the place of
      // a type without the value.
      std::unique_ptr<Value> v(offset == 99 ? nullptr : newPositionalFieldValue(format.get(), offset));
      indexed.addTypeValue(v.get());
    }
    uint32_t byte = 0;
    int32_t bit = 0;
    EXPECT_EQ(indexed.getFixedPosition(byte, bit), c.fixed);
    // The position is compared only where one is reported.
    if (c.fixed) {
      EXPECT_EQ(byte, c.position);
    }
  }
}

TEST(MixedRecords, UpdatesGoToTheRecordsType) {
  Stream s;
  s.addDelimited();
  s.addDelimited();
  s.d.addSingleDelimitedField(CustomValueId(1), 2, 0, false, 2, 0, false,
                              charFormat(10, false).get());
  std::unique_ptr<UpdatableFieldSet> set(s.d.newUpdatableFieldSet());
  set->addField(CustomValueId(1));
  const std::string old = typed(1, "a,bc,d");
  std::unique_ptr<ProcessedRecordInformation> info(s.d.newProcessedRecordInformation());
  info->processRecord(bytesOf(old), static_cast<uint32_t>(old.size()));
  const std::string xyz = "xyz";
  const NewFieldValue values[] = {{bytesOf(xyz), 3, true}};
  std::vector<unsigned char> area(40, '#');
  // One byte is free between position 4 and the size 5, less than the index alone needs.
  RecordOutputArea tight{area.data(), 5, 4};
  EXPECT_EQ(set->updateRecord(bytesOf(old), static_cast<uint32_t>(old.size()), info.get(), values,
                              nullptr, nullptr, tight),
            UpdatableFieldSet::kRecordDidNotFit);
  // A failed update leaves both the position and the byte there as they were, so the caller can
  // try again with a larger area.
  EXPECT_EQ(tight.position, 4u);
  EXPECT_EQ(area[4], '#');
  RecordOutputArea out{area.data(), area.size(), 4};
  EXPECT_EQ(set->updateRecord(bytesOf(old), static_cast<uint32_t>(old.size()), info.get(), values,
                              nullptr, nullptr, out),
            0u);
  // The new record keeps type index 1, and just field 2 is replaced; its neighbours and separators
  // are carried over although the length grows from 6 to 7.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area.data()) + 4, out.position - 4),
            typed(1, "a,xyz,d"));
}

TEST(MixedRecordsDeathTest, BrokenInvariantsStop) {
  Stream empty;
  // Without a type there are no lengths to take a maximum or minimum of.
  EXPECT_DEATH(empty.d.getMaximumLength(), "871 in common/FieldHandling MixedRecordDescriptorImp");
  EXPECT_DEATH(empty.d.getMinimumLength(), "884 in common/FieldHandling MixedRecordDescriptorImp");
  Stream s;
  s.addPositional(1, 10);
  uint32_t length = 0;
  // The same call returns 2 for a stream of two types; with one type there is no index, and it
  // stops.
  EXPECT_DEATH(s.d.getHeaderLength(&length), "909 in common/FieldHandling MixedRecordDescriptorImp");
  EXPECT_DEATH(s.d.getRecordLength(nullptr, &length),
               "942 in common/FieldHandling MixedRecordDescriptorImp");
  // clone() returns a base type, so the result is cast before owning it. The copy already has its
  // one type and takes no further ones: adding another stops.
  std::unique_ptr<RecordDescriptor> copy(dynamic_cast<RecordDescriptor*>(s.d.clone()));
  auto& mixed = dynamic_cast<MixedRecordDescriptorImp&>(*copy);
  EXPECT_EQ(mixed.getTypeCount(), 1u);
  UserRecordDescriptorImp another;
  EXPECT_DEATH(mixed.addRecordDescriptor(&another),
               "161 in common/FieldHandling MixedRecordDescriptorImp");
}

}  // namespace TALVANE_UNITY_ID
