// The per-record build of a reformat: values fitted to their output lengths, bit fields, merged
// neighbouring copies and re-separated values.
#include "engine/records/vhrfm1in.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/tests/RecordConditionFixture.h"
#include "engine/definitions/vhoutdsc.h"
#include "engine/definitions/vhprocinf.h"
#include "engine/conversions/vhcondsel.h"
#include "engine/tasks/vhvalset.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhenghlp.h"
#include "engine/fields/DelimitedInputLayout.h"
#include "engine/fields/RecordInstance.h"

namespace {

// Checks how steps become one output record, on steps filled in by hand and on steps set up from
// items. Where a step reads the record, the entry is prepared first, which evaluates the record
// into the steps; the length can then be asked, and vhDoReformat writes the steps in array order
// through a cursor that it moves. Steps whose value is set directly are built without preparation.
// Output buffers start with a marker byte, so a byte left unwritten shows. The last tests check
// the chain made from derived field requests, with the slot count and flag it reports.
class ReformatStepTest : public InvocationTest {};

// Too long a value is cut, a short one is filled up behind its bytes. A pattern takes the place of
// the fill byte: "ab" in 7 bytes leaves 5, which take "xy" twice and then only its "x".
TEST_F(ReformatStepTest, AValueIsFittedToItsOutputLength) {
  struct Case {
    const char* name;
    std::string value;
    int32_t output;
    const char* pattern;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"cut", "abcde", 3, nullptr, "abc"},
      {"one fill byte", "ab", 3, nullptr, "ab_"},
      {"pattern twice and a cut copy", "ab", 7, "xy", "abxyxyx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReformatStep* step = vhrfm1in_new_array(1);
    step->padPattern = c.pattern;
    step->padPatternLength = c.pattern != nullptr ? 2 : 0;
    std::string out(static_cast<size_t>(c.output), '?');
    vhDoReformat_fit(step, '_', c.value.data(), static_cast<int32_t>(c.value.size()), out.data(),
                     c.output);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(ReformatStepTest, StepsAreLaidOutOneAfterAnotherWithSeparators) {
  ReformatStep* steps = vhrfm1in_new_array(3);
  const std::string record = "1234567890";
  RecordInstance instance{};
  instance.data = record.data();
  instance.length = static_cast<int32_t>(record.size());
  steps[0].kind = kStepSourceField;
  steps[0].sourcePosition = 6;
  steps[0].outputLength = 3;
  steps[0].fixedLength = 1;
  steps[0].separatorsToAppend = 1;
  steps[0].stepCallback = vhrfm1in_source_step;
  steps[1].kind = kStepConstant;
  steps[1].value = "K";
  steps[1].valueLength = 1;
  steps[1].separatorsToAppend = 1;
  steps[2].kind = kStepSourceField;
  steps[2].sourcePosition = 8;  // 2 bytes left of 5 wanted: filled
  steps[2].outputLength = 5;
  steps[2].fixedLength = 1;
  steps[2].fillByte = ' ';
  steps[2].stepCallback = vhrfm1in_source_step;
  ReformatInputDescriptor entry{nullptr, 0, 0, steps, 3, reformat_evaluate_fields,
                                vhrfm_entry_length};
  // The source steps have no value until the entry is prepared with the record, so this call must
  // come before the length and the build.
  entry.prepare(&entry, &instance, nullptr, nullptr, 0);
  // That is "789", a separator, "K", a separator and the full 5 bytes of the last field, 11 in
  // all; the last step asks for no separator.
  EXPECT_EQ(entry.length(&entry, ";", 1, 0), 3 + 1 + 1 + 1 + 5);
  std::string out(32, '?');
  char* cursor = out.data();
  vhDoReformat(&cursor, 32, steps, 3, nullptr, ";", 1, 0);
  EXPECT_EQ(std::string(out.data(), cursor), "789;K;90   ");
}

TEST_F(ReformatStepTest, ABitFieldIsCopiedBitExactAndMovesTheCursorByItsByteSpan) {
  // Three bits at bit offset 6 span two bytes; the value after them starts behind the span, so
  // it cannot overwrite the last bit.
  ReformatStep* steps = vhrfm1in_new_array(2);
  const unsigned char source[] = {0x03, 0x80};  // bits 1 1 1 at offset 6
  steps[0].value = reinterpret_cast<const char*>(source);
  steps[0].bitLength = 3;
  steps[0].sourceBitOffset = 6;
  steps[0].targetBitBase = 6;
  steps[0].outputLength = 2;
  steps[1].value = "Z";
  steps[1].valueLength = 1;
  // 0x7F has ones at bits the field does not own and a zero at the second byte's top bit, which it
  // does own, so both a missed clearing and a missed copy show.
  unsigned char out[4] = {0x7F, 0x7F, 0x7F, 0x7F};
  char* cursor = reinterpret_cast<char*>(out);
  vhDoReformat(&cursor, 4, steps, 2, nullptr, nullptr, 0, 0);
  EXPECT_EQ(cursor - reinterpret_cast<char*>(out), 3);
  EXPECT_EQ(out[0], 0x03);  // the bits that are not the field's are zero
  EXPECT_EQ(out[1], 0x80);
  EXPECT_EQ(out[2], 'Z');
  EXPECT_EQ(out[3], 0x7F);
}

TEST_F(ReformatStepTest, NeighbouringCopiesMergeOnlyWhenTheyAreContiguous) {
  auto copy = [](int32_t position, int32_t length) {
    ReformatStep* s = vhrfm1in_new_array(1);
    s->kind = kStepSourceField;
    s->sourcePosition = position;
    s->outputLength = length;
    s->fixedLength = 1;
    s->stepCallback = vhrfm1in_source_step;
    return s;
  };
  // 0 + 4 is where the second copy begins, so one copy of 8 bytes can replace both. With the
  // second at 5, byte 4 would be taken along unasked, and the merge is refused with null.
  ReformatStep* merged = vhrfm1in_merge(copy(0, 4), copy(4, 4), ' ');
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->sourcePosition, 0);
  EXPECT_EQ(merged->outputLength, 8);
  EXPECT_EQ(merged->nested, 0);
  EXPECT_EQ(vhrfm1in_merge(copy(0, 4), copy(5, 4), ' '), nullptr);
  // These two touch as well, but one copy could not put the first part's padding between them.
  ReformatStep* padded = copy(0, 4);
  padded->padPattern = "x";
  padded->padPatternLength = 1;
  EXPECT_EQ(vhrfm1in_merge(padded, copy(4, 4), ' '), nullptr);

  // With a described field and a fill that is not a blank, each part keeps its own fit: a short
  // record fills both parts separately.
  ReformatStep* first = copy(0, 4);
  ReformatStep* second = copy(4, 4);
  int description = 0;
  first->sourceDescription[0] = &description;
  first->fillByte = second->fillByte = '*';
  ReformatStep* nested = vhrfm1in_merge(first, second, '*');
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->nested, 1);
  const std::string record = "abcdef";
  RecordInstance instance{};
  instance.data = record.data();
  instance.length = 6;
  // One outer step is passed, since both parts lie inside the merged step. The 6-byte record gives
  // the first part "abcd" and the second "ef" and two fill bytes.
  ReformatInputDescriptor entry{nullptr, 0, 0, nested, 1, reformat_evaluate_fields,
                                vhrfm_entry_length};
  entry.prepare(&entry, &instance, nullptr, nullptr, 0);
  std::string out(8, '?');
  char* cursor = out.data();
  vhDoReformat(&cursor, 8, nested, 1, nullptr, nullptr, 0, 0);
  EXPECT_EQ(out, "abcdef**");
}

TEST_F(ReformatStepTest, ARepeatedComputedValueIsCountedOnce) {
  ReformatStep* steps = vhrfm1in_new_array(4);
  int a = 7, b = 21;
  // The three computed steps hold two different nodes, as steps 0 and 1 share one; the source
  // field has none.
  steps[0].kind = steps[1].kind = steps[2].kind = kStepComputed;
  steps[0].valueNode = &a;
  steps[1].valueNode = &a;
  steps[2].valueNode = &b;
  steps[3].kind = kStepSourceField;
  auto type = [](const void* node) { return *static_cast<const int32_t*>(node); };
  EXPECT_EQ(vhrfm1in_count_repeated_values(steps, 4, 2, type), 4);
}

TEST_F(ReformatStepTest, AReseparatedValueThatDoesNotFitEndsTheBuild) {
  ReformatStep* step = vhrfm1in_new_array(1);
  step->value = "a,b,c";
  step->valueLength = 5;
  step->reseparate = 1;
  // Offsets of the two commas in the value. Each comma gives way to the two bytes of "::", so the
  // result takes 5 - 2 + 4 = 7 bytes.
  const int32_t offsets[] = {1, 3};
  const SpanSeparators notes{offsets, 2, 1};
  step->spanSeparators = &notes;
  std::string out(16, '?');
  char* cursor = out.data();
  vhDoReformat(&cursor, 16, step, 1, nullptr, "::", 2, 1);
  EXPECT_EQ(std::string(out.data(), cursor), "a::b::c");
  // The first build moved the cursor, so it is set back. With room for only 6 of the 7 bytes the
  // build reports failure by a null cursor, which has to be tested before it is used.
  cursor = out.data();
  vhDoReformat(&cursor, 6, step, 1, nullptr, "::", 2, 1);
  EXPECT_EQ(cursor, nullptr);
}

TEST_F(ReformatStepTest, AStepIsSetUpFromItsItem) {
  // Both lengths are 20, so a field that starts at 4 and has no length of its own gets 20 - 4 = 16
  // bytes.
  const ReformatSettings settings{'*', 20, 20};
  struct Case {
    const char* name;
    ReformatItem item;
    int32_t itemKind;
    int32_t kind, outputLength, fixed;
    // Zero means that the fill byte is not checked for the case.
    uint8_t fill;
    int32_t end;
  };
  ReformatItem field{};
  field.sourceKind = kStepSourceField;
  field.sourcePosition = 4;
  field.length = 6;
  field.sourceCount = 1;
  ReformatItem rest = field;
  rest.length = 0;
  ReformatItem constant{};
  constant.sourceKind = kStepConstant;
  constant.constant = "abc";
  constant.constantLength = 3;
  ReformatItem computed{};
  computed.sourceKind = kStepComputed;
  computed.length = 8;
  ReformatItem lob = computed;
  lob.dataType = kItemTypeLargeObject;
  ReformatItem bits{};
  bits.sourceKind = kStepSourceField;
  bits.sourcePosition = 2;
  bits.dataType = kItemTypeBits;
  bits.bitOffset = 6;
  bits.bitLength = 3;
  const Case cases[] = {
      {"a field of given length", field, kItemFixed, kStepSourceField, 6, 1, '*', 6},
      {"a field without a length is the rest of the record", rest, kItemFixed, kStepSourceField,
       16, 0, 0, 16},
      {"a constant", constant, kItemFixed, kStepConstant, 3, 1, '*', 3},
      {"a free-length computed value", computed, kItemFreeLength, kStepComputed, 8, 0, 0, 8},
      {"a large object pads with blanks", lob, kItemFixed, kStepComputed, 8, 1, ' ', 8},
      {"bits span the bytes they touch", bits, kItemFixed, kStepSourceField, 2, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReformatStep* step = vhrfm1in_new_array(1);
    int32_t start = -1;
    int32_t end = -1;
    // The 11 is where the previous item ended. With a 0 after the item kind it is not used and the
    // item starts at 0; the call after the loop passes 1 there, so its item starts at 11 and ends
    // at 11 + 6 = 17.
    vhrfm1in_step_init(&c.item, &settings, 3, c.itemKind, 0, 0, step, 11, &end, &start);
    EXPECT_EQ(step->kind, c.kind);
    EXPECT_EQ(step->outputLength, c.outputLength);
    EXPECT_EQ(step->fixedLength, c.fixed);
    EXPECT_EQ(step->layoutIndex, 3);
    if (c.fill != 0) {
      EXPECT_EQ(step->fillByte, c.fill);
    }
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, c.end);
  }
  // Placed right after the previous item.
  ReformatStep* step = vhrfm1in_new_array(1);
  int32_t start = 0;
  int32_t end = 0;
  vhrfm1in_step_init(&field, &settings, 0, kItemFixed, 1, 0, step, 11, &end, &start);
  EXPECT_EQ(start, 11);
  EXPECT_EQ(end, 17);
  EXPECT_EQ(step->positionSet, 1);
}

TEST_F(ReformatStepTest, SetUpStepsBuildTheRecordIncludingOneThatEndsInsideABitField) {
  const ReformatSettings settings{'.', 8, 8};
  ReformatItem bits{};
  bits.sourceKind = kStepSourceField;
  bits.sourcePosition = 3;
  bits.dataType = kItemTypeBits;
  bits.bitOffset = 4;
  bits.bitLength = 8;  // the low half of byte 4 and the high half of byte 5
  ReformatItem head{};
  head.sourceKind = kStepSourceField;
  head.length = 5;     // one byte more than the short record has
  ReformatStep* steps = vhrfm1in_new_array(2);
  int32_t start = 0;
  int32_t end = 0;
  vhrfm1in_step_init(&bits, &settings, 0, kItemFixed, 0, 0, &steps[0], 0, &end, &start);
  vhrfm1in_step_init(&head, &settings, 0, kItemFixed, 0, 0, &steps[1], 0, &end, &start);
  ReformatInputDescriptor entry{};
  entry.steps = steps;
  entry.stepCount = 2;
  struct Case {
    std::string record;
    std::string expected;
  };
  // Byte 4 is 0x5A and byte 5 is 0xC3: the low half A and the high half C, kept at bit offset 4,
  // give 0x0A 0xC0. Without byte 5 its four bits are zero, while the byte field is filled with the
  // '.' of the settings. The count of 2 keeps the zero byte in the expected string.
  const Case cases[] = {
      {"abc\x5A\xC3xyz", std::string("\x0A\xC0", 2) + "abc\x5A\xC3"},
      {"abc\x5A", std::string("\x0A\x00", 2) + "abc\x5A."},  // ends inside both fields
  };
  for (const Case& c : cases) {
    RecordInstance record{};
    record.data = c.record.data();
    record.length = static_cast<int32_t>(c.record.size());
    // The same steps serve both records, so each evaluation has to replace what the last one left;
    // the second record is shorter and would show old bytes.
    reformat_evaluate_fields(&entry, &record, nullptr, nullptr, 0);
    const int32_t length = vhrfm_entry_length(&entry, nullptr, 0, 0);
    std::string out(static_cast<size_t>(length), '?');
    char* cursor = out.data();
    vhDoReformat(&cursor, length, steps, 2, nullptr, nullptr, 0, 0);
    EXPECT_EQ(cursor - out.data(), length);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(ReformatStepTest, AFieldListCountsWhatTheRecordHoldsOfEachField) {
  const std::string data = "abcde";
  RecordInstance record{};
  record.data = data.data();
  record.length = 5;
  MeasuredField fields[3] = {};
  fields[0].position = 0;
  fields[0].length = 3;
  fields[1].position = 3;
  fields[1].length = 4;   // cut to 2
  fields[2].position = 4;
  fields[2].bitOffset = 2;
  fields[2].bitLength = 12;  // 6 bits left in the last byte
  // Field 0 has its 3 bytes, field 1 has 5 - 3 = 2 of its 4, and field 2 has 8 - 2 = 6 bits, which
  // count as 1 byte. The total is 6, because byte 4 is counted for both fields that cover it.
  EXPECT_EQ(vh_field_list_length(fields, 3, &record, nullptr), 3 + 2 + (2 + 6) / 8);
  EXPECT_EQ(fields[1].currentLength, 2);
  EXPECT_EQ(fields[1].data, data.data() + 3);
  EXPECT_EQ(fields[2].currentLength, 6);
}

TEST_F(ReformatStepTest, TheRecordNumberFieldIsAFlaggedValueFieldOfTheRecordNumber) {
  FieldDefinition* field = vh_new_record_number_field();
  EXPECT_EQ(field->kind, 3);
  EXPECT_EQ(field->value.value->valueKind, 5);
  EXPECT_EQ(vh_is_record_number_field(field), 1);
}

}  // namespace

namespace {

class DerivedChainTest : public RecordConditionTest {
 protected:
  void SetUp() override {
    ValueSetupTest::SetUp();
    useRecords(6);
    field_ = field(1, 1);
  }
  ConditionNode* firstByteIs(const char* constant) { return compare(field_, 1, text(constant)); }
  // Each build overwrites slots_ and flag_, so they have to be checked before the next one. The
  // result can be null, so a test that goes on to use the chain asserts it first.
  ChainedDescriptor* build(const DerivedFieldRequest* fields) {
    ChainedDescriptor* chain = nullptr;
    EXPECT_EQ(inCall([&] { chain = vh_build_derived_chain(context_, fields, &slots_, &flag_); }),
              0);
    return chain;
  }

  FieldDefinition* field_ = nullptr;
  int32_t slots_ = -1, flag_ = -1;
};

TEST_F(DerivedChainTest, NoDerivedFieldsGiveNoChain) {
  EXPECT_EQ(build(nullptr), nullptr);
  EXPECT_EQ(slots_, 1);
  EXPECT_EQ(flag_, 0);
}

TEST_F(DerivedChainTest, EachFieldIsBoundInListOrderBehindOneChainedDescriptor) {
  static char kValue[] = "derived";
  ProcessingDescriptor* value = vh_new_value_descriptor(kValue, 0, 7);
  // The requests form a linked list, so the second is made before the first can point to it. Only
  // the second has the flag argument set, and that is enough to set flag_.
  DerivedFieldRequest second{firstByteIs("b"), nullptr, 0, 1, nullptr};
  DerivedFieldRequest first{firstByteIs("a"), value, 0, 0, &second};
  ChainedDescriptor* chain = build(&first);
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(chain->binding, nullptr);
  EXPECT_EQ(chain->first, nullptr);
  EXPECT_EQ(slots_, 2);
  EXPECT_EQ(flag_, 1) << "the second field asks for the flag";
  EXPECT_EQ(chain->binding->slot[kOutputDescriptorValueSlot].descriptor, value);
  // The result is the place of the matching request in the list, counted from 0, or -1 when no
  // condition holds.
  EXPECT_EQ(selected(chain->binding, "a....."), 0);
  EXPECT_EQ(selected(chain->binding, "b....."), 1);
  EXPECT_EQ(selected(chain->binding, "c....."), -1);
  // One field without a condition holds for every record: still one slot at least.
  DerivedFieldRequest always{nullptr, nullptr, 0, 0, nullptr};
  ASSERT_NE(build(&always), nullptr);
  EXPECT_EQ(slots_, 1);
  EXPECT_EQ(flag_, 0);
}

}  // namespace
