// Extended records over a user record: the located values and the input record built into one
// record whose own values, base record and base fields read back; the needed length of a record
// that does not fit its room or passes 65535 bytes.
#include "engine/fields/vhextendedvalue.h"

#include <gtest/gtest.h>

#include <cstring>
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

// Exercises the extended-record functions end to end: a descriptor wraps a base descriptor, a set
// pairs each own value with a memory location, a build call gathers those bytes and the input
// record into a caller's buffer, and values are then extracted through the same descriptor. This
// fixture holds the descriptors, the set and the formats that the record tests share, and a
// derived fixture adds a lookup for sets made from field lists. A set needs its locations filled
// before a build, and a record has to be processed before a value is extracted from it. The
// remaining tests cover path keys, slot counting and the decision whether extended values are
// needed at all.
class ExtendedRecordTest : public DefinitionsTest {
 protected:
  // An extended descriptor over records of at most maximum bytes with a field at offset 3 of 3
  // bytes (id 7), and two own values of 4 and 2 text bytes (custom ids 0 and 1).
  void make(int32_t maximum) {
    base_ = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, maximum, 0);
    // Offset 3 counts from zero, so in the input "abcdefghij" this field covers "def" and in
    // "0123456789" it covers "345".
    ASSERT_TRUE(base_->addPositionalField(CorvanelCustomValueId(7), 3, format(3)));
    descriptor_ = vhextendedvalue_new_descriptor(base_);
    auto* extended = dynamic_cast<ExtendedSetOfValuesRecordDescriptor*>(descriptor_);
    ASSERT_NE(extended, nullptr);
    extended->addValue(CorvanelCustomValueId(0), format(4));
    extended->addValue(CorvanelCustomValueId(1), format(2));
    set_ = vhextendedvalue_new_set(descriptor_, 2);
    // Each location is a pointer and a length, not a terminated string. The literals have static
    // storage, so the pointers still hold when a test builds its record after make has returned.
    set_->locations->at(0) = {reinterpret_cast<const unsigned char*>("WXYZ"), 4};
    set_->locations->at(1) = {reinterpret_cast<const unsigned char*>("12"), 2};
  }
  // A text format of the length, kept by the test (the descriptors take copies).
  const ValueFormat* format(uint32_t length) {
    // The vector holds owning pointers, so the address handed out stays valid when later calls
    // make the vector grow; only the pointers move, not the formats.
    formats_.emplace_back(createValueFormatForDataType(0, nullptr, length, true));
    return formats_.back().get();
  }
  // Extracts one value as text: the whole record is processed into a fresh information object,
  // which the extraction then consults. The result is copied into the string while both the record
  // and that object are still alive. EXPECT_TRUE is used because a fatal assertion cannot stand in
  // a function that returns a value.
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

  // Filled by make, or directly by the tests of the derived fixture, which need a descriptor
  // without the two values of make. Those tests leave set_ null and work on a set of their own.
  RecordDescriptor* base_ = nullptr;
  RecordDescriptor* descriptor_ = nullptr;
  ExtendedValueSet* set_ = nullptr;
  std::vector<std::unique_ptr<ValueFormat>> formats_;
};

TEST_F(ExtendedRecordTest, TheLocatedValuesAndTheInputRecordReadBackFromTheBuiltRecord) {
  make(10);
  // The room has to cover the 10 input bytes, the 4 + 2 value bytes and what the record adds to
  // them; with 64 the build reports no flag.
  vhextendedvalue_set_buffer(set_, 64);
  const std::string input = "abcdefghij";
  int32_t needed = 0;
  EXPECT_EQ(vhextendedvalue_build_record(set_, reinterpret_cast<const unsigned char*>(input.data()),
                                         10, set_->recordBuffer, set_->bufferLength, &needed),
            0u);
  // The bare data is 10 + 4 + 2 = 16 bytes, and a built record is longer than that because it also
  // carries its own structure.
  ASSERT_GT(needed, 16);
  // Copying the bytes out keeps this record intact when the second build writes into the same
  // buffer.
  const std::string record(reinterpret_cast<const char*>(set_->recordBuffer),
                           static_cast<size_t>(needed));
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(0)), record), "WXYZ");
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(1)), record), "12");
  EXPECT_EQ(read(vhextendedvalue_base_record_value(descriptor_), record), input);
  // The base descriptor's field is found through the extended descriptor by its own id, although
  // the base record is now embedded in a longer one.
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(7)), record), "def");
  // The locations move on to the next record's values.
  set_->locations->at(0) = {reinterpret_cast<const unsigned char*>("wxyz"), 4};
  // Only location 0 was changed, so the set, its buffer and the descriptor serve again without
  // being set up anew. A result still showing "WXYZ" or "def" would mean bytes left from the first
  // build.
  const std::string second = "0123456789";
  ASSERT_EQ(vhextendedvalue_build_record(set_, reinterpret_cast<const unsigned char*>(second.data()),
                                         10, set_->recordBuffer, set_->bufferLength, &needed),
            0u);
  const std::string again(reinterpret_cast<const char*>(set_->recordBuffer),
                          static_cast<size_t>(needed));
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(0)), again), "wxyz");
  EXPECT_EQ(read(descriptor_->getFieldValue(CorvanelCustomValueId(7)), again), "345");
}

// Bit 1 reports too little room and bit 2 a record past the 65535-byte limit. With room 8, the 16
// bytes of data cannot fit, and the need reported is 65535 rather than the short record's own
// size. With 65530 input bytes, the two values alone bring the data to 65536, one past the limit,
// however large the room is.
TEST_F(ExtendedRecordTest, ARecordThatDoesNotFitSaysHowMuchItNeeds) {
  make(65535);
  const std::string shortInput = "abcdefghij";
  const std::string longInput(65530, 'q');
  // As large as the biggest room passed below, so the second case fails on the record limit and
  // not on the buffer.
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
    // Tests just the bit of the case, so other bits may be set beside it.
    EXPECT_EQ(flags & c.flag, c.flag);
    EXPECT_EQ(needed, c.needed);
  }
}

TEST_F(ExtendedRecordTest, EachValueRecordIsVisitedInIndexOrder) {
  make(10);
  // Made-up addresses that serve as tags: the test compares them and does not dereference them.
  auto* first = reinterpret_cast<ProcessingDescriptor*>(0x10);
  auto* third = reinterpret_cast<ProcessingDescriptor*>(0x30);
  // Slot 1 is left as the new set made it, without a value record. The visit has to pass over it
  // and still report the slot number, so the third record arrives with index 2 and not 1.
  ExtendedValueSet* set = vhextendedvalue_new_set(descriptor_, 3);
  set->valueRecords[0] = first;
  set->valueRecords[2] = third;
  std::vector<std::pair<ProcessingDescriptor*, int32_t>> seen;
  // The lambda captures nothing so that it can convert to a plain function pointer; the vector
  // reaches it through the context argument.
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
  // A length of zero or below marks a leading value as absent. The first case has two present
  // values and two shorts, so valueCount is 4 and the set counts 5; in the last case -1 is absent
  // like 0, which gives 1 + 3 = 4.
  const Case cases[] = {{{4, 0, 3}, 2}, {{0, 0, 0}, 1}, {{5, 6, 7}, 0}, {{0, -1, 2}, 3}};
  // Seven bytes each, enough for the longest length in the cases; a shorter length takes a prefix,
  // so length 4 of the first value means "ABCD". Pointers are given for absent values too, so the
  // lengths alone decide what is stored.
  const unsigned char* values[3] = {reinterpret_cast<const unsigned char*>("ABCDEFG"),
                                    reinterpret_cast<const unsigned char*>("hijklmn"),
                                    reinterpret_cast<const unsigned char*>("OPQRSTU")};
  for (const Case& c : cases) {
    // Gives each case its own number in a failure message: 403, 0, 567 and, because of the -1, -8.
    SCOPED_TRACE(c.lengths[0] * 100 + c.lengths[1] * 10 + c.lengths[2]);
    ExtendedPathKeys* keys = vhextendedvalue_build_path_keys(plain, c.lengths, c.shorts);
    int32_t present = 0;
    for (int32_t length : c.lengths) present += length > 0 ? 1 : 0;
    ASSERT_EQ(keys->valueCount, present + c.shorts);
    ASSERT_EQ(keys->set->count, keys->valueCount + 1);
    // The two bytes of 0x0102 differ and 0xfffe has its top bit set, so a half-written value or a
    // lost high byte would show on reading back.
    const uint16_t shorts[3] = {0x0102, 0xfffe, 7};
    unsigned char out[256];
    int32_t needed = 0;
    ASSERT_EQ(vhextendedvalue_set_path_keys(keys, values, shorts, out, sizeof out, &needed), 0u);
    const unsigned char* leading[3] = {};
    uint16_t back[3] = {};
    const unsigned char* base = nullptr;
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t baseLength = -1;
    ASSERT_TRUE(vhextendedvalue_get_path_keys(keys, out, needed, leading, back, &base,
                                              &baseLength));
    // Results keep the index of the length they belong to and are not closed up: with lengths 4,
    // 0, 3 the third value comes back in leading[2] and leading[1] stays null.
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
    // Runs after the checks because it is given the same output buffer again. The refusal uses the
    // same low bit as a record build without enough room.
    EXPECT_EQ(vhextendedvalue_set_path_keys(keys, values, shorts, out, needed - 1, &room) & 1u, 1u);
    EXPECT_EQ(room, kExtendedRoomTooSmall);
  }
}

// Two id objects are equal when their numbers match, even if they are different objects. The
// subcube identifier is cached in a slot the caller owns: a null slot is filled by the first call,
// and the second call returns that same pointer. Its number is 1, which other custom ids in one
// descriptor must then avoid.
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

// A field's slot count comes from its definition: here a null indication of 8 on a layout field
// gives two slots and 1 gives one. A join side takes the count of its parent, so side also gives
// two.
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
  // Links neighbours by address, so the vector must not grow afterwards. The last item keeps the
  // null next it was created with, which ends the list.
  auto chain = [](std::vector<ExtendedValueItem>& items) {
    for (size_t i = 0; i + 1 < items.size(); ++i) items[i].next = &items[i + 1];
    return items.data();
  };
  std::vector<ExtendedValueItem> fields = {{&nullable, 0, 0, nullptr},
                                           {&plain, 0, 0, nullptr},
                                           {&value, 1, 0, nullptr},  // skipped
                                           {&side, 0, 0, nullptr}};
  EXPECT_EQ(vhextendedvalue_count_fields(chain(fields)), 2 + 1 + 2);
  // A first entry without a field makes the whole list count as empty, although the entries linked
  // behind it would give 5.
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
  // In list kind 1 the layout field drops out and the rest give 1 + 2 + 1 = 4. In kind 2 the
  // unflagged value field drops out too, leaving 2 + 1 = 3; the flag on the layout field does not
  // bring it back.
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

namespace TALVANE_UNITY_ID {

// Each row sets as little as possible, so that one condition decides it. Aggregation items matter
// only when a summary list is given, even one whose single item is skipped, and period items need
// both their flag and the request's last member.
TEST(ExtendedValueNeed, TheSubcubeRequestTakingPartItemsAndTheCallerAskForExtendedValues) {
  FieldDefinition value{};
  value.kind = 3;
  FieldDefinition layout{};
  layout.kind = 2;
  // A summary item that takes part and one that is skipped; an aggregation item that counts in
  // its list, one of a layout field that does not; a flagged period item and an unflagged one.
  ExtendedValueItem summary{&value, 0, 0, nullptr};
  ExtendedValueItem skipped{&value, 1, 0, nullptr};
  ExtendedValueItem aggregation{&value, 0, 0, nullptr};
  ExtendedValueItem layoutOnly{&layout, 0, 1, nullptr};
  ExtendedValueItem period{&value, 0, 1, nullptr};
  ExtendedValueItem unflagged{&value, 0, 0, nullptr};
  // The item linked behind it would count on its own, so this row shows that a head without a
  // field hides the rest of the list.
  ExtendedValueItem noFields{nullptr, 0, 0, &summary};  // a summary without fields
  struct Case {
    const char* what;
    ExtendedValueRequest request;
    int32_t callerFlag;
    bool needed;
  };
  const Case cases[] = {
      {"nothing", {nullptr, nullptr, nullptr, 0, 0}, 0, false},
      {"subcube", {nullptr, nullptr, nullptr, 1, 0}, 0, true},
      {"caller", {nullptr, nullptr, nullptr, 0, 0}, 1, true},
      {"summary item", {nullptr, &summary, nullptr, 0, 0}, 0, true},
      {"skipped summary item", {nullptr, &skipped, nullptr, 0, 0}, 0, false},
      {"summary without fields", {nullptr, &noFields, nullptr, 0, 0}, 0, false},
      {"aggregation item beside a summary list", {nullptr, &skipped, &aggregation, 0, 0}, 0,
       true},
      {"aggregation item without a summary list", {nullptr, nullptr, &aggregation, 0, 0}, 0,
       false},
      {"aggregation of a layout field", {nullptr, &skipped, &layoutOnly, 0, 0}, 0, false},
      {"period item, output summary", {&period, nullptr, nullptr, 0, 1}, 0, true},
      {"unflagged period item", {&unflagged, nullptr, nullptr, 0, 1}, 0, false},
      {"period item without the output summary", {&period, nullptr, nullptr, 0, 0}, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vhextendedvalue_is_needed(&c.request, c.callerFlag), c.needed) << c.what;
  }
}

// A set made from the task's lists: the values in the order periods, summaries, aggregations,
// subcube identifier, record number; a field with an external null indication brings its
// indicator first; every value reads back from a built record, a base field's id as an alias.
class ExtendedValueSetTest : public ExtendedRecordTest {
 protected:
  struct Given {
    FieldDefinition* field;
    ExtendedFieldValues values;
  };
  // Stands in for the set-up that supplies a field's ids, length and records. It is static so that
  // it can be passed as a plain function, with the table as its context; false means the field is
  // not in the table.
  static bool lookup(FieldDefinition* field, ExtendedFieldValues* values, void* context) {
    for (const Given& g : *static_cast<std::vector<Given>*>(context)) {
      if (g.field == field) {
        *values = g.values;
        return true;
      }
    }
    return false;
  }
  static ProcessingDescriptor* record(uintptr_t tag) {
    return reinterpret_cast<ProcessingDescriptor*>(tag);
  }
};

TEST_F(ExtendedValueSetTest, TheListsValuesComeInOrderTheIndicatorFirst) {
  base_ = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 10, 0);
  descriptor_ = vhextendedvalue_new_descriptor(base_);
  FieldDefinition period{};
  period.kind = 3;
  FieldDefinition nullable{};  // a layout field with an indicator byte
  nullable.kind = 2;
  nullable.layout.nullIndication = 8;
  FieldDefinition summed{};
  summed.kind = 3;
  FieldDefinition aggregated{};
  aggregated.kind = 3;
  // Numbered from 20 to stay clear of 1, the number the subcube identifier takes in the same
  // descriptor.
  const CorvanelCustomValueId periodId(20), nullableId(21), indicatorId(22), summedId(23),
      aggregatedId(24), baseId(25);
  std::vector<Given> given = {
      {&period, {&periodId, nullptr, 0, nullptr, 4, record(0x10), nullptr, nullptr}},
      {&nullable, {&nullableId, nullptr, 0, nullptr, 3, record(0x20), &indicatorId, record(0x28)}},
      {&summed, {&summedId, &baseId, 0, nullptr, 0, record(0x30), nullptr, nullptr}},
      {&aggregated, {&aggregatedId, nullptr, 0, nullptr, 5, record(0x40), nullptr, nullptr}},
  };
  ExtendedValueItem periods{&period, 0, 1, nullptr};
  ExtendedValueItem skippedSummary{&aggregated, 1, 0, nullptr};
  ExtendedValueItem summed2{&summed, 0, 0, nullptr};
  // The list runs nullable, skipped, summed. The skipped entry names the aggregated field, so if
  // it were not passed over, that field's record would turn up a second time, ahead of the summed
  // one.
  ExtendedValueItem summaries{&nullable, 0, 0, &skippedSummary};
  skippedSummary.next = &summed2;
  ExtendedValueItem aggregations{&aggregated, 0, 0, nullptr};
  // The last member is 0, so the period item would not by itself make extended values necessary;
  // its value still takes the first slot once a set is built.
  const ExtendedValueRequest request{&periods, &summaries, &aggregations, 1, 0};
  ASSERT_TRUE(vhextendedvalue_is_needed(&request, 0));
  ExtendedValueSet* set = vhextendedvalue_build_set(descriptor_, &request, 1, lookup, &given);
  ASSERT_NE(set, nullptr);
  // period, indicator, nullable, summed, aggregated, subcube, record number
  ASSERT_EQ(set->count, 7);
  // Slots 5 and 6, the subcube identifier and the record number, belong to no field and so have no
  // value record.
  const ProcessingDescriptor* expected[] = {record(0x10), record(0x28), record(0x20),
                                            record(0x30), record(0x40), nullptr, nullptr};
  for (int32_t i = 0; i < set->count; ++i) EXPECT_EQ(set->valueRecords[i], expected[i]) << i;

  // Located values of this record (a summed value of length 0 was given one byte), the subcube
  // identifier still at its constant 0; the record-number slot is the set-up's to fill.
  const char* bytes[] = {"PPPP", "\1", "NNN", "S", "AAAAA"};
  const int32_t lengths[] = {4, 1, 3, 1, 5};
  for (int32_t i = 0; i < 5; ++i) {
    set->locations->at(i) = {reinterpret_cast<const unsigned char*>(bytes[i]), lengths[i]};
  }
  // The build of the set has already pointed this slot at two zero bytes, so a record can be built
  // before any subcube is chosen.
  const MemoryLocationArray::Location subcube = set->locations->at(5);
  ASSERT_EQ(subcube.length, 2);
  EXPECT_EQ(subcube.data[0] | subcube.data[1], 0);
  vhextendedvalue_set_buffer(set, 256);
  const std::string input = "abcdefghij";
  int32_t needed = 0;
  ASSERT_EQ(vhextendedvalue_build_record(set, reinterpret_cast<const unsigned char*>(input.data()),
                                         10, set->recordBuffer, set->bufferLength, &needed),
            0u);
  const std::string built(reinterpret_cast<const char*>(set->recordBuffer),
                          static_cast<size_t>(needed));
  // Kept in slot order, so that index i names the same value here, in bytes and in the set's
  // locations.
  const ValueId* ids[] = {&periodId, &indicatorId, &nullableId, &summedId, &aggregatedId};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(read(descriptor_->getFieldValue(*ids[i]), built), bytes[i]) << i;
  }
  // The summed field was given a second id, and both ids lead to the same stored byte.
  EXPECT_EQ(read(descriptor_->getFieldValue(baseId), built), "S");
  EXPECT_EQ(read(vhextendedvalue_base_record_value(descriptor_), built), input);
  // The subcube identifier's bytes stand at its place in every record built.
  const int32_t at = vhextendedvalue_subcube_position(descriptor_);
  ASSERT_GE(at, 0);
  ASSERT_LE(at + 2, needed);
  EXPECT_EQ(built.substr(static_cast<size_t>(at), 2), std::string(2, '\0'));
  const unsigned char group[2] = {0x12, 0x34};
  // Pointing the slot at other bytes is enough to change the identifier: the next build copies
  // 0x12 0x34 to the same offset. The local array has to live until that build is done.
  set->locations->at(5) = {group, 2};
  ASSERT_EQ(vhextendedvalue_build_record(set, reinterpret_cast<const unsigned char*>(input.data()),
                                         10, set->recordBuffer, set->bufferLength, &needed),
            0u);
  EXPECT_EQ(std::memcmp(set->recordBuffer + at, group, 2), 0);
}

// A null set has two causes here: a request that yields no value, and a field the lookup refuses.
// One refused field is enough, and no partial set is returned.
TEST_F(ExtendedValueSetTest, NoValuesMakeNoSetAndAFieldTheSetUpCannotGiveMakesNone) {
  base_ = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 10, 0);
  descriptor_ = vhextendedvalue_new_descriptor(base_);
  std::vector<Given> none;
  const ExtendedValueRequest empty{nullptr, nullptr, nullptr, 0, 0};
  EXPECT_FALSE(vhextendedvalue_is_needed(&empty, 0));
  EXPECT_EQ(vhextendedvalue_build_set(descriptor_, &empty, 0, lookup, &none), nullptr);
  // A descriptor that holds no subcube identifier answers -1, which a caller must tell apart from
  // a real offset, since those start at 0.
  EXPECT_EQ(vhextendedvalue_subcube_position(descriptor_), -1);
  FieldDefinition unknown{};
  unknown.kind = 3;
  ExtendedValueItem summaries{&unknown, 0, 0, nullptr};
  const ExtendedValueRequest request{nullptr, &summaries, nullptr, 0, 0};
  EXPECT_EQ(vhextendedvalue_build_set(descriptor_, &request, 0, lookup, &none), nullptr);
}

}  // namespace TALVANE_UNITY_ID
