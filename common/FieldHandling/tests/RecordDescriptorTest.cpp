// The descriptor base over user records: lookups by isEqual with the first added id winning,
// aliases, overlaps of positional and delimited values (a shared bit overlaps), the record value,
// constants and composites added by id, and the C interface.
#include "common/FieldHandling/RecordDescriptorImp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Makes a fixed-length character format that the caller owns. The creator lives only for this
// call, so each call starts from a fresh one.
std::unique_ptr<ValueFormat> fixedChar(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(length, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// An id equal to every CustomValueId of its number and to itself: the map must ask the wanted
// id, not the stored key.
class AnyOfNumber : public ValueId {
 public:
  explicit AnyOfNumber(int32_t number) : number_(number) {}
  Cloneable* clone() const override { return new AnyOfNumber(*this); }
  bool isEqual(const ValueId& other) const override {
    const auto* custom = dynamic_cast<const CustomValueId*>(&other);
    const auto* same = dynamic_cast<const AnyOfNumber*>(&other);
    // At most one of the two casts succeeds, so an id of some other type compares unequal instead
    // of failing.
    return (custom != nullptr && custom->getNumber() == number_) ||
           (same != nullptr && same->number_ == number_);
  }

 private:
  int32_t number_;
};

// Answers the byte offset of the value found for id and drops the bit offset. EXPECT_NE does not
// end the function, so an unknown id records a failure and answers 0; the check before the call
// keeps the null pointer from being used.
uint32_t offsetOf(RecordDescriptor& d, const ValueId& id) {
  uint32_t byteOffset = 0;
  int32_t bitOffset = 0;
  const ValueDescriptor* value = d.getFieldValue(id);
  EXPECT_NE(value, nullptr);
  if (value != nullptr) value->getFixedPosition(byteOffset, bitOffset);
  return byteOffset;
}

TEST(ValueMap, LooksUpWithTheWantedIdAndTheFirstAddedWins) {
  std::unique_ptr<RecordDescriptor> d(newUserRecordDescriptor());
  dynamic_cast<UserRecordDescriptor&>(*d).createDefaultScanner();
  const auto four = fixedChar(4);
  // Many ids so that an order by address would put them anywhere.
  for (int32_t n = 1; n <= 50; ++n) d->addPositionalField(CustomValueId(n), 100 + n, four.get());
  // A second value under id 7, at offset 7. The loop has already put one at 100 + 7, and that one
  // must still be found, so 107 is expected and not 7.
  d->addPositionalField(CustomValueId(7), 7, four.get());
  EXPECT_EQ(offsetOf(*d, CustomValueId(7)), 107u);
  // No stored key is an AnyOfNumber. The match comes from its own isEqual accepting the stored
  // CustomValueId 30, which lies at 100 + 30.
  EXPECT_EQ(offsetOf(*d, AnyOfNumber(30)), 130u);
  EXPECT_EQ(d->getFieldValue(CustomValueId(51)), nullptr);
  // A copy keeps the order.
  std::unique_ptr<RecordDescriptor> copy(dynamic_cast<RecordDescriptor*>(d->clone()));
  EXPECT_EQ(offsetOf(*copy, CustomValueId(7)), 107u);
  // The clone has value objects of its own: the offsets agree but the pointers differ.
  EXPECT_NE(copy->getFieldValue(CustomValueId(7)), d->getFieldValue(CustomValueId(7)));
}

TEST(ValueMap, AliasesNameTheirTargetsValue) {
  UserRecordDescriptorImp d;
  const auto four = fixedChar(4);
  d.addPositionalField(CustomValueId(1), 4, four.get());
  d.addValueIdAlias(CustomValueId(10), CustomValueId(1));
  d.addValueIdAlias(CustomValueId(11), CustomValueId(10));  // resolved to 1, not to the alias
  d.addValueIdAlias(CustomValueId(10), CustomValueId(1));   // again for the same target
  // Pointers are compared, so an alias has to hand out the very object of its target, not an equal
  // one.
  EXPECT_EQ(d.getFieldValue(CustomValueId(10)), d.getFieldValue(CustomValueId(1)));
  EXPECT_EQ(d.getFieldValue(CustomValueId(11)), d.getFieldValue(CustomValueId(1)));
  EXPECT_EQ(d.getFieldValue(CustomValueId(12)), nullptr);
  // For an alias, findValueId answers the id of the target, here 1 although 11 was reached through
  // 10.
  EXPECT_TRUE(d.findValueId(CustomValueId(11))->isEqual(CustomValueId(1)));
  EXPECT_EQ(d.findValueId(CustomValueId(12)), nullptr);
}

TEST(ValueMapDeathTest, AliasMisuseIsAnInternalError) {
  UserRecordDescriptorImp d;
  const auto four = fixedChar(4);
  d.addPositionalField(CustomValueId(1), 0, four.get());
  d.addPositionalField(CustomValueId(2), 4, four.get());
  d.addValueIdAlias(CustomValueId(10), CustomValueId(1));
  // Id 3 has no value, so the alias would have no target. The statement runs in a child process,
  // so d is unchanged here for the next check.
  EXPECT_DEATH(d.addValueIdAlias(CustomValueId(11), CustomValueId(3)),
               "626 in common/FieldHandling RecordDescriptorImp");
  // Id 10 already names 1. Repeating the same target is accepted, as the test above shows, but a
  // different one ends the process.
  EXPECT_DEATH(d.addValueIdAlias(CustomValueId(10), CustomValueId(2)),
               "648 in common/FieldHandling RecordDescriptorImp");
}

TEST(Overlap, PositionalValuesOverlapWhenTheyShareABit) {
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
  const auto four = fixedChar(4);
  d.addPositionalField(CustomValueId(1), 0, four.get());
  d.addPositionalField(CustomValueId(2), 4, four.get());
  // Covers bytes 3 to 6, so it shares byte 3 with value 1 and bytes 4 to 6 with value 2, which do
  // not touch each other.
  d.addPositionalField(CustomValueId(3), 3, four.get());
  d.addBitField(CustomValueId(4), 1, 0, 9);  // bits 8-16
  d.addBitField(CustomValueId(5), 2, 0, 1);  // bit 16: the last bit of 4
  d.addBitField(CustomValueId(6), 2, 1, 1);  // bit 17
  // Runs from delimited field 2 through 3, so it shares field 3 with value 8, while value 9 starts
  // behind it at 4 and value 10 ends before it at 1.
  d.addSingleDelimitedField(CustomValueId(7), 2, 0, false, 3, 0, false, four.get());
  d.addSingleDelimitedField(CustomValueId(8), 3, 0, false, 3, 0, false, four.get());
  d.addSingleDelimitedField(CustomValueId(9), 4, 0, false, 0, 0, false, four.get());
  d.addSingleDelimitedField(CustomValueId(10), 1, 0, false, 1, 0, false, four.get());
  struct Case {
    int32_t a, b;
    bool overlap;
  };
  // Several pairs stand in both orders because the answer must not depend on which id comes first.
  // A positional and a delimited value count as overlapping (1 and 7). Id 42 was never added: it
  // overlaps itself, but not the known value 1.
  const Case cases[] = {
      {1, 2, false}, {2, 1, false}, {1, 3, true},  {3, 2, true},  {4, 5, true},
      {5, 4, true},  {4, 6, false}, {5, 6, false}, {1, 7, true},  {7, 8, true},
      {8, 9, false}, {9, 8, false}, {7, 9, false}, {10, 7, false}, {7, 1, true},
      {42, 42, true}, {1, 42, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d.valuesOverlap(CustomValueId(c.a), CustomValueId(c.b)), c.overlap)
        << c.a << " " << c.b;
  }
}

TEST(RecordValue, WithoutAnIdTheRecordIsItsOwnValue) {
  UserRecordDescriptorImp d;
  d.createDefaultScanner();
  unsigned char bytes[] = "whole";
  WorkBuffer work(nullptr, 0, 100);
  ValueSlice out{};
  // Length 5 leaves out the terminating zero of the array. The result must point at the input
  // itself, so nothing is copied.
  EXPECT_EQ(d.extractRecordValue(ValueSlice{bytes, 5}, out, work, nullptr, nullptr), 0);
  EXPECT_EQ(out.data, bytes);
  EXPECT_EQ(out.length, 5u);
  const auto four = fixedChar(4);
  // Four bytes from offset 1 of "whole" are "hole", which becomes the record value once the id is
  // set.
  d.addPositionalField(CustomValueId(1), 1, four.get());
  d.setRecordValueId(CustomValueId(1));
  EXPECT_TRUE(d.getRecordValueId()->isEqual(CustomValueId(1)));
  EXPECT_EQ(d.extractRecordValue(ValueSlice{bytes, 5}, out, work, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), "hole");
}

TEST(AddedValues, ConstantsAndCompositesByTheirIds) {
  UserRecordDescriptorImp d;
  const auto four = fixedChar(4);
  const auto eight = fixedChar(8);
  d.addPositionalField(CustomValueId(1), 0, four.get());
  d.addPositionalField(CustomValueId(2), 6, four.get());
  const unsigned char source[] = {'S', '0', '1'};
  d.addConstantValue(CustomValueId(3), four.get(), source, 3);
  const CustomValueId one(1), two(2), three(3);
  // The components are joined in list order, not in record order: the constant "S01", then bytes 6
  // to 9 "ghij", then bytes 0 to 3 "abcd". The result has 11 bytes, so neither is the constant
  // filled to its 4-byte format nor the whole cut to the 8 bytes of the composite's format.
  d.addCompositeValue(CustomValueId(4), {&three, &two, &one}, eight.get());
  const std::string record = "abcdefghij";
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  WorkBuffer work(nullptr, 0, 4096);
  ValueSlice out{};
  ValueExtractionInformation information{};
  ASSERT_EQ(d.getFieldValue(CustomValueId(4))
                ->extractValueGrowing(bytes, 10, nullptr, work, out, information),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), "S01ghijabcd");
  std::vector<const ValueId*> ids = {&one};
  // No record value was set, so the answer is false and the entry put into ids beforehand is
  // cleared.
  EXPECT_FALSE(d.collectValueIds(ids));
  EXPECT_TRUE(ids.empty());
}

TEST(CInterface, ForwardsToTheDescriptor) {
  UserRecordDescriptorImp user;
  user.setMaximumLength(80);
  user.setMinimumLength(10);
  // A void pointer may only be cast back to the type it was made from, so the pointer is turned
  // into the base type first.
  const void* d = static_cast<const RecordDescriptor*>(&user);
  uint32_t length = 99;
  EXPECT_EQ(record_descriptor_get_max_length(d), 80u);
  EXPECT_EQ(record_descriptor_get_min_length(d), 10u);
  EXPECT_EQ(record_descriptor_get_control_length(d), 0);
  // The answer 1 tells that length was set; its start value 99 shows that the 0 was really
  // written.
  EXPECT_EQ(record_descriptor_get_header_length(d, &length), 1);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(record_descriptor_get_record_length(d, nullptr, &length), 0);
  uint32_t offset = 0;
  const unsigned char record[20] = {};
  // Without a record value id the record is its own value, so offset 10 in the record stays 10.
  EXPECT_EQ(record_descriptor_get_field_offset(d, record, 20, 10, 5, &offset), 1);
  EXPECT_EQ(offset, 10u);
  // The C function answers a void pointer to a new object, which the caller has to delete.
  std::unique_ptr<ProcessedRecordInformation> info(
      static_cast<ProcessedRecordInformation*>(record_descriptor_new_processed_info(d)));
  EXPECT_NE(dynamic_cast<PositionalUserProcessedRecordInformation*>(info.get()), nullptr);
  // A null descriptor gives null here, whereas asking for the header length of one ends the
  // process, as the next test shows.
  EXPECT_EQ(record_descriptor_new_processed_info(nullptr), nullptr);
}

TEST(CInterfaceDeathTest, ANullDescriptorIsAnInternalError) {
  uint32_t length = 0;
  EXPECT_DEATH(record_descriptor_get_header_length(nullptr, &length), "INERR");
}

TEST(Factories, EachKindHasItsDescriptor) {
  std::unique_ptr<RecordDescriptor> mixed(newMixedRecordDescriptor());
  std::unique_ptr<RecordDescriptor> set(newSetOfValuesRecordDescriptor());
  std::unique_ptr<RecordDescriptor> extended(newExtendedSetOfValuesRecordDescriptor(set.get()));
  std::unique_ptr<RecordDescriptor> left(newUserRecordDescriptor());
  std::unique_ptr<RecordDescriptor> right(newUserRecordDescriptor());
  // Locals are destroyed in reverse order, so join goes before left and right, and extended before
  // set. The descriptors passed in as raw pointers thus outlive those built on them.
  std::unique_ptr<RecordDescriptor> join(newJoinRecordDescriptor(left.get(), right.get(), false));
  EXPECT_EQ(mixed->getControlLength(), 0);
  EXPECT_EQ(set->getControlLength(), 0);
  // The set has no values and so no control bytes, yet the extended descriptor over it already has
  // 2.
  EXPECT_EQ(extended->getControlLength(), 2);
  EXPECT_EQ(join->getControlLength(), 6);
}

}  // namespace TALVANE_UNITY_ID
