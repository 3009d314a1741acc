// Extended records over a user record: the located values and the input record built into one
// record whose own values, base record and base fields read back; the needed length of a record
// that does not fit its room or passes 65535 bytes.
#include "engine/fields/vhextendedvalue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/FieldHandling/ExtendedSetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/vhrecorddescriptorcreator.h"

namespace TALVANE_UNITY_ID {

class ExtendedRecordTest : public DefinitionsTest {
 protected:
  // An extended descriptor over records of at most maximum bytes with a field at offset 3 of 3
  // bytes (id 7), and two own values of 4 and 2 text bytes (custom ids 0 and 1).
  void make(int32_t maximum) {
    base_ = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, maximum, 0);
    ASSERT_TRUE(base_->addPositionalField(CorvanelCustomValueId(7), 3, format(3)));
    descriptor_ = vhextendedvalue_new_descriptor(base_);
    auto* extended = dynamic_cast<ExtendedSetOfValuesRecordDescriptor*>(descriptor_);
    ASSERT_NE(extended, nullptr);
    extended->addValue(CorvanelCustomValueId(0), format(4));
    extended->addValue(CorvanelCustomValueId(1), format(2));
    set_ = vhextendedvalue_new_set(descriptor_, 2);
    set_->locations->at(0) = {reinterpret_cast<const unsigned char*>("WXYZ"), 4};
    set_->locations->at(1) = {reinterpret_cast<const unsigned char*>("12"), 2};
  }
  // A text format of the length, kept by the test (the descriptors take copies).
  const ValueFormat* format(uint32_t length) {
    formats_.emplace_back(createValueFormatForDataType(0, nullptr, length, true));
    return formats_.back().get();
  }
  std::string read(const ValueDescriptor* value, const std::string& record) {
    std::unique_ptr<ProcessedRecordInformation> info(descriptor_->newProcessedRecordInformation());
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
    info->processRecord(bytes, static_cast<uint32_t>(record.size()));
    const unsigned char* data = nullptr;
    int32_t length = 0;
    EXPECT_TRUE(vhextendedvalue_extract(&data, &length, value, info.get(), bytes,
                                        static_cast<int32_t>(record.size())));
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  }

  RecordDescriptor* base_ = nullptr;
  RecordDescriptor* descriptor_ = nullptr;
  ExtendedValueSet* set_ = nullptr;
  std::vector<std::unique_ptr<ValueFormat>> formats_;
};

TEST_F(ExtendedRecordTest, TheLocatedValuesAndTheInputRecordReadBackFromTheBuiltRecord) {
  make(10);
  vhextendedvalue_set_buffer(set_, 64);
  const std::string input = "abcdefghij";
  int32_t needed = 0;
  EXPECT_EQ(vhextendedvalue_build_record(set_, reinterpret_cast<const unsigned char*>(input.data()),
                                         10, set_->recordBuffer, set_->bufferLength, &needed),
            0u);
  ASSERT_GT(needed, 16);
  const std::string record(reinterpret_cast<const char*>(set_->recordBuffer),
                           static_cast<size_t>(needed));
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(0)), record), "WXYZ");
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(1)), record), "12");
  EXPECT_EQ(read(vhextendedvalue_base_record_value(descriptor_), record), input);
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(7)), record), "def");
  // The locations move on to the next record's values.
  set_->locations->at(0) = {reinterpret_cast<const unsigned char*>("wxyz"), 4};
  const std::string second = "0123456789";
  ASSERT_EQ(vhextendedvalue_build_record(set_, reinterpret_cast<const unsigned char*>(second.data()),
                                         10, set_->recordBuffer, set_->bufferLength, &needed),
            0u);
  const std::string again(reinterpret_cast<const char*>(set_->recordBuffer),
                          static_cast<size_t>(needed));
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(0)), again), "wxyz");
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(7)), again), "345");
}

TEST_F(ExtendedRecordTest, ARecordThatDoesNotFitSaysHowMuchItNeeds) {
  make(65535);
  const std::string shortInput = "abcdefghij";
  const std::string longInput(65530, 'q');
  std::string out(70000, '\0');
  struct Case {
    const std::string& input;
    int32_t room;
    uint32_t flag;
    int32_t needed;
  };
  const Case cases[] = {
      {shortInput, 8, 1, 65535},
      {longInput, 70000, 2, 65536},
  };
  for (const Case& c : cases) {
    int32_t needed = 0;
    const uint32_t flags = vhextendedvalue_build_record(
        set_, reinterpret_cast<const unsigned char*>(c.input.data()),
        static_cast<int32_t>(c.input.size()), reinterpret_cast<unsigned char*>(out.data()),
        c.room, &needed);
    EXPECT_EQ(flags & c.flag, c.flag);
    EXPECT_EQ(needed, c.needed);
  }
}

TEST_F(ExtendedRecordTest, EachValueRecordIsVisitedInIndexOrder) {
  make(10);
  auto* first = reinterpret_cast<ProcessingDescriptor*>(0x10);
  auto* third = reinterpret_cast<ProcessingDescriptor*>(0x30);
  ExtendedValueSet* set = vhextendedvalue_new_set(descriptor_, 3);
  set->valueRecords[0] = first;
  set->valueRecords[2] = third;
  std::vector<std::pair<ProcessingDescriptor*, int32_t>> seen;
  vhextendedvalue_for_each_value(
      set,
      [](ProcessingDescriptor* value, int32_t index, void* context) {
        static_cast<std::vector<std::pair<ProcessingDescriptor*, int32_t>>*>(context)->emplace_back(
            value, index);
      },
      &seen);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(first, 0));
  EXPECT_EQ(seen[1], std::make_pair(third, 2));
}

// The keys of a path round-trip through their record: the leading values present, absent ones
// read as none, the 2-byte values, and an empty base record; the record holds nothing else.
TEST_F(ExtendedRecordTest, PathKeysReadBackFromTheirRecord) {
  RecordDescriptor* plain = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 10, 0);
  struct Case {
    int32_t lengths[3];
    int32_t shorts;
  };
  const Case cases[] = {{{4, 0, 3}, 2}, {{0, 0, 0}, 1}, {{5, 6, 7}, 0}, {{0, -1, 2}, 3}};
  const unsigned char* values[3] = {reinterpret_cast<const unsigned char*>("ABCDEFG"),
                                    reinterpret_cast<const unsigned char*>("hijklmn"),
                                    reinterpret_cast<const unsigned char*>("OPQRSTU")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lengths[0] * 100 + c.lengths[1] * 10 + c.lengths[2]);
    ExtendedPathKeys* keys = vhextendedvalue_build_path_keys(plain, c.lengths, c.shorts);
    int32_t present = 0;
    for (int32_t length : c.lengths) present += length > 0 ? 1 : 0;
    ASSERT_EQ(keys->valueCount, present + c.shorts);
    ASSERT_EQ(keys->set->count, keys->valueCount + 1);
    const uint16_t shorts[3] = {0x0102, 0xfffe, 7};
    unsigned char out[256];
    int32_t needed = 0;
    ASSERT_EQ(vhextendedvalue_set_path_keys(keys, values, shorts, out, sizeof out, &needed), 0u);
    const unsigned char* leading[3] = {};
    uint16_t back[3] = {};
    const unsigned char* base = nullptr;
    int32_t baseLength = -1;
    ASSERT_TRUE(vhextendedvalue_get_path_keys(keys, out, needed, leading, back, &base,
                                              &baseLength));
    for (int i = 0; i < 3; ++i) {
      if (c.lengths[i] <= 0) {
        EXPECT_EQ(leading[i], nullptr);
        continue;
      }
      ASSERT_NE(leading[i], nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(leading[i]),
                            static_cast<size_t>(c.lengths[i])),
                std::string(reinterpret_cast<const char*>(values[i]),
                            static_cast<size_t>(c.lengths[i])));
    }
    for (int32_t i = 0; i < c.shorts; ++i) EXPECT_EQ(back[i], shorts[i]);
    EXPECT_EQ(baseLength, 0);
    // A key record one byte short of its values is refused.
    int32_t room = 0;
    EXPECT_EQ(vhextendedvalue_set_path_keys(keys, values, shorts, out, needed - 1, &room) & 1u, 1u);
    EXPECT_EQ(room, kExtendedRoomTooSmall);
  }
}

TEST_F(ExtendedRecordTest, CustomValuesCompareByNumberAndTheSubcubeIdentifierIsMadeOnce) {
  const ValueId* three = vhextendedvalue_custom_value(3);
  EXPECT_TRUE(three->isEqual(CorvanelCustomValueId(3)));
  EXPECT_FALSE(three->isEqual(CorvanelCustomValueId(1)));
  const ValueId* slot = nullptr;
  const ValueId* subcube = vhextendedvalue_subcube_value(&slot);
  EXPECT_EQ(slot, subcube);
  EXPECT_EQ(vhextendedvalue_subcube_value(&slot), subcube);
  EXPECT_TRUE(subcube->isEqual(CorvanelCustomValueId(1)));
}

TEST(ExtendedValueSlots, NullableFieldsTakeTwoSlotsAndLayoutFieldsNoneWhereTheKindCounts) {
  // A layout field with an indicator byte, one without, a value field and a join side's copy of
  // the nullable layout field.
  FieldDefinition nullable{};
  nullable.kind = 2;
  nullable.layout.nullIndication = 8;
  FieldDefinition plain{};
  plain.kind = 2;
  plain.layout.nullIndication = 1;
  FieldDefinition value{};
  value.kind = 3;
  FieldDefinition side{};
  side.kind = 5;
  side.side.parent = &nullable;
  auto chain = [](std::vector<ExtendedValueItem>& items) {
    for (size_t i = 0; i + 1 < items.size(); ++i) items[i].next = &items[i + 1];
    return items.data();
  };
  std::vector<ExtendedValueItem> fields = {{&nullable, 0, 0, nullptr},
                                           {&plain, 0, 0, nullptr},
                                           {&value, 1, 0, nullptr},  // skipped
                                           {&side, 0, 0, nullptr}};
  EXPECT_EQ(vhextendedvalue_count_fields(chain(fields)), 2 + 1 + 2);
  ExtendedValueItem noField{nullptr, 0, 0, &fields[0]};
  EXPECT_EQ(vhextendedvalue_count_fields(&noField), 0);
  EXPECT_EQ(vhextendedvalue_count_fields(nullptr), 0);

  // Grouped lists: layout fields never count; in a list of kind 2 only the flagged entries.
  std::vector<ExtendedValueItem> grouped = {{&nullable, 0, 1, nullptr},
                                            {&value, 0, 0, nullptr},
                                            {&side, 0, 1, nullptr},
                                            {&value, 0, 1, nullptr}};
  const ExtendedValueItem* list = chain(grouped);
  struct Case {
    int32_t listKind;
    bool counts[4];
    int32_t slots;
  };
  for (const Case& c : {Case{1, {false, true, true, true}, 1 + 2 + 1},
                        Case{2, {false, false, true, true}, 2 + 1}}) {
    SCOPED_TRACE(c.listKind);
    for (size_t i = 0; i < grouped.size(); ++i) {
      EXPECT_EQ(vhextendedvalue_entry_counts(&grouped[i], c.listKind), c.counts[i]) << i;
    }
    EXPECT_EQ(vhextendedvalue_count_grouped(list, c.listKind), c.slots);
  }

  // Header fields: every field but a layout field's, its slots.
  EXPECT_EQ(vhextendedvalue_count_header_fields(list), 1 + 2 + 1);
  EXPECT_TRUE(vhextendedvalue_has_header_fields(list));
  std::vector<ExtendedValueItem> layoutOnly = {{&nullable, 0, 1, nullptr},
                                               {&plain, 0, 1, nullptr}};
  EXPECT_EQ(vhextendedvalue_count_header_fields(chain(layoutOnly)), 0);
  EXPECT_FALSE(vhextendedvalue_has_header_fields(layoutOnly.data()));
  EXPECT_FALSE(vhextendedvalue_has_header_fields(nullptr));
}

}  // namespace TALVANE_UNITY_ID
