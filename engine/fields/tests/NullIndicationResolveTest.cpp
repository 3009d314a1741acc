// How a field's null state is resolved from its external statement, with and without a record
// descriptor, and how two operands' statements combine.
#include "engine/fields/NullIndication.h"

#include <gtest/gtest.h>

#include <string>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/fields/FieldInitialization.h"
#include "engine/fields/FieldProperties.h"
#include "engine/fields/RecordInstance.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/fields/vhrecorddescriptorcreator.h"

namespace TALVANE_UNITY_ID {

// Checks how the null statement of a field or value is resolved into a NullIndicationSpec, and
// what that spec then says about records. A typical test builds a field, resolves it, checks the
// spec's kind and passes the spec with a record and an evaluation state to nullindication_is_null.
// When a record descriptor is given, the resolution registers an indicator value in it by field
// and side, so later calls on the same descriptor depend on earlier ones. The closing tests
// combine two operands' statements as plain numbers and need no descriptor.
class NullIndicationResolve : public DefinitionsTest {
 protected:
  // Builds a 4-byte field whose start counts from 1, so start 5 covers offsets 4 to 7. Each call
  // returns a new definition, and lookups that go by the field treat two calls with equal
  // arguments as two fields.
  FieldDefinition* field(int32_t start, int32_t nullKind, void* format = nullptr) {
    // The storage is assigned an empty record before its members are set, so that the members not
    // named here hold their defaults; the field below is handled the same way.
    auto* part = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
    *part = PositionPart{};
    part->subKind = 1;
    part->level = 1;
    part->positional.startPosition = start;
    part->positional.length = 4;
    part->positional.dataType = 0;
    part->positional.formatSettings = format;
    auto* f = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
    *f = FieldDefinition{};
    f->kind = 2;
    f->name = CountedText{4, const_cast<char*>("FLDX")};
    f->layout.positionPart = part;
    f->layout.nullIndication = nullKind;
    return f;
  }
};

TEST_F(NullIndicationResolve, BlankIsNullInTheFieldsEncoding) {
  NullIndicationSpec spec{};
  nullindication_resolve_field(field(1, 2), nullptr, 0, &spec);
  EXPECT_EQ(spec.kind, kNullIfBlank);
  EXPECT_EQ(spec.datum.pointer, nullptr);  // ASCII: space and tab, no list
  // The encoding reaches the resolution through the format settings of the field's position part.
  FieldEncodingDescriptor ebcdic{};
  ebcdic.code = 11;  // CP37
  // The same statement 2 as above now needs a list, because blank and tab have other byte values
  // in this encoding.
  nullindication_resolve_field(field(1, 2, &ebcdic), nullptr, 0, &spec);
  ASSERT_EQ(spec.kind, kNullIfBlank);
  const auto* first = static_cast<const NullBlankValue*>(spec.datum.pointer);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->next, nullptr);
  EXPECT_EQ(first->bytes[0], 0x40);  // iconv -t IBM037: blank 0x40, tab 0x05
  EXPECT_EQ(first->next->bytes[0], 0x05);
  // The list hangs on the spec, so it is freed before the next resolution writes to the same spec.
  nullindication_free(&spec);
  nullindication_resolve_field(field(1, 1), nullptr, 0, &spec);
  EXPECT_EQ(spec.kind, kNullNever);
}

TEST_F(NullIndicationResolve, AnIndicatorByteBeforeTheField) {
  NullIndicationSpec spec{};
  // The field starts at position 5, which is offset 4, so its indicator is the byte at offset 3.
  nullindication_resolve_field(field(5, 8), nullptr, 0, &spec);
  EXPECT_EQ(spec.kind, kNullIndicatorByte);
  EXPECT_EQ(spec.datum.position, 3);
  int32_t position = -1;
  EXPECT_TRUE(nullindication_get_position(&spec, &position));
  EXPECT_EQ(position, 3);
  // With a descriptor: a 1-byte indicator value at offset 3, tested as kind 4.
  RecordDescriptor* d = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 20, 0);
  nullindication_resolve_field(field(5, 8), d, 1, &spec);
  ASSERT_EQ(spec.kind, kNullIndicatorValue);
  ASSERT_NE(spec.datum.pointer, nullptr);
  // The datum now holds a pointer to a value instead of a position, yet the place can still be
  // asked for.
  EXPECT_TRUE(nullindication_get_position(&spec, &position));
  EXPECT_EQ(position, 3);
  RecordInstance record{};
  ValueEvaluationState state{};
  valueevaluationstate_init(&state);
  // An arbitrary mark: the indicator is evaluated with the caller's state, and the check below
  // shows that its offset survives.
  state.valueOffset = 77;
  // The explicit length is needed because the literal holds a zero byte, at which the string would
  // otherwise end after abc.
  const std::string bytes("abc\0wxyz", 8);
  record.data = bytes.data();
  record.length = 8;
  int32_t offset = -1;
  EXPECT_TRUE(nullindication_is_null(&spec, &record, &state, &offset));
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(state.valueOffset, 77);  // the state of the value under test is kept
  // The hex escape ends at w, which is no hex digit, so byte 3 is 1 and the field is not null.
  const std::string set("abc\x01wxyz", 8);
  record.data = set.data();
  EXPECT_FALSE(nullindication_is_null(&spec, &record, &state, &offset));
}

// The indicator value a resolution registers is found again by the field and side: a second
// resolution takes it; another side has none until resolved for it.
TEST_F(NullIndicationResolve, AnIndicatorValueIsRegisteredPerFieldAndSide) {
  RecordDescriptor* d = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 20, 0);
  FieldDefinition* f = field(5, 8);
  // Looking a value up does not create one: before the first resolution there is nothing to find.
  EXPECT_EQ(nullindication_registered_value(d, f, 1), nullptr);
  NullIndicationSpec spec{};
  nullindication_resolve_field(f, d, 1, &spec);
  EXPECT_NE(nullindication_registered_value(d, f, 1), nullptr);
  EXPECT_EQ(nullindication_registered_value(d, f, 2), nullptr);
  // The new field has the same position and statement, but the lookup goes by the definition
  // itself and not by its contents.
  EXPECT_EQ(nullindication_registered_value(d, field(5, 8), 1), nullptr);  // another field
  NullIndicationSpec again{};
  nullindication_resolve_field(f, d, 1, &again);
  EXPECT_EQ(again.kind, kNullIndicatorValue);
  int32_t position = -1;
  EXPECT_TRUE(nullindication_get_position(&again, &position));
  EXPECT_EQ(position, 3);
  nullindication_resolve_field(f, d, 2, &again);
  EXPECT_NE(nullindication_registered_value(d, f, 2), nullptr);
}

// A field of a mixed record: each record type's own indicator, a type without one null.
TEST_F(NullIndicationResolve, OneIndicatorPerRecordType) {
  RecordDescriptor* without = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 20, 0);
  RecordDescriptor* with = vhrecorddescriptorcreator_new_user(1, 0, 0, nullptr, nullptr, 20, 0);
  FieldDefinition* f = field(5, 8);
  NullIndicationSpec registered{};
  // Only the second descriptor gets an indicator for the field, and this has to happen before the
  // call for both types, which leaves a type without a registered value as null.
  nullindication_resolve_field(f, with, 1, &registered);
  RecordDescriptor* types[2] = {without, with};
  NullIndicationSpec spec{};
  nullindication_per_record_type(types, 2, f, 1, &spec);
  ASSERT_EQ(spec.kind, kNullIndicatorValue);
  RecordInstance record{};
  ValueEvaluationState state{};
  valueevaluationstate_init(&state);
  const std::string set("abc\x01wxyz", 8);
  const std::string cleared("abc\0wxyz", 8);
  record.length = 8;
  struct Case {
    uint16_t type;
    const std::string* bytes;
    bool null;
  };
  // For type 1 the byte at offset 3 decides: 1 is not null, 0 is null. Type 0 has no indicator, so
  // its record is null even though that byte is 1.
  const Case cases[] = {{1, &set, false}, {1, &cleared, true}, {0, &set, true}};
  for (const Case& c : cases) {
    // The record's input index selects the entry of types whose indicator applies.
    record.inputIndex = c.type;
    record.data = c.bytes->data();
    int32_t offset = -1;
    EXPECT_EQ(nullindication_is_null(&spec, &record, &state, &offset), c.null)
        << "type " << c.type << " byte " << int((*c.bytes)[3]);
  }
  // One record type: its value itself, whose place is known.
  NullIndicationSpec single{};
  nullindication_per_record_type(&types[1], 1, f, 1, &single);
  ASSERT_EQ(single.kind, kNullIndicatorValue);
  int32_t position = -1;
  EXPECT_TRUE(nullindication_get_position(&single, &position));
  EXPECT_EQ(position, 3);
}

// The one byte an indicator value gives for a record (0 null, 1 not null).
int indicatorByte(ProcessingDescriptor* value, const std::string& bytes) {
  RecordInstance record{};
  record.data = bytes.data();
  record.length = static_cast<int32_t>(bytes.size());
  ValueEvaluationState state{};
  valueevaluationstate_init(&state);
  const unsigned char* data = nullptr;
  int32_t bit = 0;
  int32_t length = 0;
  int32_t status = 0;
  ValueResultFormat format = vh_empty_result_format();
  vhrvfld(value, &record, &state, &data, &bit, &length, &format, &status);
  // Anything but a single byte becomes -1, which matches neither expected value and so fails the
  // comparison.
  return length == 1 && data != nullptr ? data[0] : -1;
}

// Value references show their null state as their kind says: a field its field's, the null
// constant always null, a computed value (an expression, a function) by its value's state, any
// other reference never null; the indicator values written for fields follow the same rules.
TEST_F(NullIndicationResolve, ValueReferencesAndTheIndicatorsWrittenForThem) {
  RecordDescriptor* d = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 20, 0);
  RecordDescriptorContext context{d, nullptr, 0, nullptr, 1, 20};
  ValueNode node{};
  node.referenceKind = 1;
  node.target = field(5, 8);
  // The third member tells the kinds apart: 0 is a reference through the node, 1 a constant, 8 the
  // null constant and 9 a function.
  ValueSpec reference{0, 0, 0, &node};
  ValueSpec constant{0, 0, 1, nullptr};
  ValueSpec null{0, 0, 8, nullptr};
  ValueSpec function{0, 0, 9, nullptr};
  const std::string cleared("abc\0wxyz", 8);
  const std::string set("abc\x01wxyz", 8);
  // Offsets 4 to 7 hold a blank, a tab and two blanks, so a field at position 5 is blank while the
  // bytes before it are not.
  const std::string blank("abcd \t  ", 8);

  NullIndicationSpec spec{};
  // The reference is resolved through its target field, and the descriptor in the context makes
  // the result an indicator value, not a bare byte position.
  nullindication_resolve_value(&reference, nullptr, &context, &spec);
  ASSERT_EQ(spec.kind, kNullIndicatorValue);
  RecordInstance record{};
  record.data = cleared.data();
  record.length = 8;
  ValueEvaluationState state{};
  valueevaluationstate_init(&state);
  int32_t offset = -1;
  EXPECT_TRUE(nullindication_is_null(&spec, &record, &state, &offset));
  EXPECT_EQ(offset, 3);
  nullindication_resolve_value(&null, nullptr, &context, &spec);
  EXPECT_EQ(spec.kind, kNullAlways);
  nullindication_resolve_value(&constant, nullptr, &context, &spec);
  EXPECT_EQ(spec.kind, kNullNever);

  // A function's indicator follows its value record: null, then a value.
  nullindication_resolve_value(&function, vh_new_processing_descriptor(kDescNull), &context,
                               &spec);
  ASSERT_EQ(spec.kind, kNullIndicatorValue);
  EXPECT_TRUE(nullindication_is_null(&spec, &record, &state, &offset));
  // The record's byte at offset 3 is 1, so the 0 can only come from the function's null value.
  EXPECT_EQ(indicatorByte(static_cast<ProcessingDescriptor*>(spec.datum.pointer), set), 0);
  ProcessingDescriptor* text = vh_new_processing_descriptor(kDescRecordField);
  text->slot[0].word = 0;
  text->slot[1].word = 3;
  EXPECT_EQ(indicatorByte(nullindicatorvalue_for_value(&context, &function, text), set), 1);

  struct Case {
    const char* name;
    ProcessingDescriptor* value;
    const std::string* record;
    int byte;
  };
  // The same context without a descriptor, where no indicator value can be registered.
  RecordDescriptorContext bare{nullptr, nullptr, 0, nullptr, 1, 20};
  // The first three cases use a record whose byte at offset 3 says the opposite of the expected
  // result, so they fail if that byte is read by mistake. The calls to field() return separate
  // definitions, so the registered cases do not share a value.
  const Case cases[] = {
      {"not nullable", nullindicatorvalue_for_field(&context, field(5, 1)), &cleared, 1},
      {"the null constant", nullindicatorvalue_for_value(&context, &null, nullptr), &set, 0},
      {"a constant", nullindicatorvalue_for_value(&context, &constant, nullptr), &cleared, 1},
      {"a registered indicator, cleared", nullindicatorvalue_for_field(&context, field(5, 8)),
       &cleared, 0},
      {"a registered indicator, set", nullindicatorvalue_for_field(&context, field(5, 8)), &set,
       1},
      {"an indicator byte without a descriptor", nullindicatorvalue_for_field(&bare, field(5, 8)),
       &set, 1},
      {"null when blank, blank", nullindicatorvalue_for_field(&context, field(5, 2)), &blank, 0},
      {"null when blank, a value", nullindicatorvalue_for_field(&context, field(5, 2)), &set, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing value has to stop the test here, since indicatorByte passes it straight on to be
    // evaluated.
    ASSERT_NE(c.value, nullptr);
    EXPECT_EQ(indicatorByte(c.value, *c.record), c.byte);
  }
  // The record describes the indicator and not the field: its length is 1 although the field has 4
  // bytes.
  FieldProcessingInfo* info = nullindicatorvalue_field_record(&context, field(5, 1));
  EXPECT_EQ(info->dataType, 0u);
  EXPECT_EQ(info->length, 1u);
  EXPECT_EQ(info->setupWord, 1);
}

// The base class supplies logText(), through which the test reads the message of the refusal.
class NullIndicatorRefusal : public CheckMessagesTest {};

// An indicator before a field that starts the record lies before the record: the task's
// definition is refused with a message naming the field, not stopped as a broken invariant.
TEST_F(NullIndicatorRefusal, AnIndicatorBeforeTheFirstByteIsRefused) {
  PositionPart part{};
  part.subKind = 1;
  part.level = 1;
  // Position 1 is offset 0, so the byte before the field would be at offset -1.
  part.positional.startPosition = 1;
  part.positional.length = 4;
  FieldDefinition first{};
  first.kind = 2;
  first.name = CountedText{4, const_cast<char*>("FLDX")};
  first.layout.positionPart = &part;
  first.layout.nullIndication = 8;
  NullIndicationSpec spec{};
  nullindication_resolve_field(&first, nullptr, 0, &spec);
  // The call returns after the refusal, and the spec is left with a usable kind that has no
  // position to read.
  EXPECT_EQ(spec.kind, kNullNever);
  const std::string text = logText();
  // The message's tag and the field name are searched for separately, so the wording between them
  // may change.
  EXPECT_NE(text.find("(NULLBPFR)"), std::string::npos) << text;
  EXPECT_NE(text.find("\"FLDX\""), std::string::npos) << text;
}

TEST(ExternalNullIndications, Combinations) {
  struct Case {
    int32_t first;
    int32_t second;
    bool indicator;
    int32_t kind;
  };
  // Statements 1 and 2 show how the two functions differ: the plain combination gives 2, the
  // indicator one gives 8 although neither operand is 8. An indicator is not always needed: 1 with
  // 1 stays 1, and 4 with 2 stays 4.
  const Case cases[] = {
      {2, 8, false, 8}, {1, 2, false, 2}, {1, 2, true, 8}, {1, 1, true, 1}, {4, 2, true, 4},
  };
  for (const Case& c : cases) {
    // Both members start at -1, which no case expects, so a member left unwritten shows up.
    ExternalNullIndication out{-1, -1};
    if (c.indicator) {
      externalnullindication_combine_indicator(c.first, c.second, &out);
    } else {
      externalnullindication_combine(c.first, c.second, &out);
    }
    EXPECT_EQ(out.kind, c.kind) << c.first << " with " << c.second;
    // The second member is checked only for a result of 8, where it must be 0.
    if (out.kind == 8) EXPECT_EQ(out.second, 0);
  }
}

TEST(ExternalNullIndications, CombinedDescriptions) {
  struct Case {
    const char* what;
    int32_t types[2];
    int32_t values[2];
    int32_t indicators[2];
    int32_t value;      // the result's value statement
    int32_t indicator;  // and its indicator statement
  };
  // Type 12 marks an undefined operand. If just one operand is undefined, its statements are the
  // ones taken: types 0 and 12 with values 2 and 1 give 1, and indicators 1 and 8 give 8. If both
  // are undefined, the value statements 1 and 2 combine to 2 and the indicator becomes 8, as the
  // combinations above give for the same pair.
  const Case cases[] = {
      {"first defined: the second's", {0, 12}, {2, 1}, {1, 8}, 1, 8},
      {"first undefined, second defined: the first's", {12, 0}, {4, 8}, {2, 1}, 4, 2},
      {"both undefined: combined", {12, 12}, {1, 2}, {1, 0}, 2, 8},
      {"both undefined, not nullable", {12, 12}, {1, 1}, {0, 0}, 1, 1},
  };
  for (const Case& c : cases) {
    FieldProperties a{};
    FieldProperties b{};
    a.dataType = c.types[0];
    b.dataType = c.types[1];
    // Only element 0 of the null statements is filled in and compared; the rest stays at its
    // default.
    a.valueNull[0] = c.values[0];
    b.valueNull[0] = c.values[1];
    a.indicatorNull[0] = c.indicators[0];
    b.indicatorNull[0] = c.indicators[1];
    FieldProperties out{};
    externalnullindication_combine_descriptions(&a, &b, &out);
    EXPECT_EQ(out.valueNull[0], c.value) << c.what;
    EXPECT_EQ(out.indicatorNull[0], c.indicator) << c.what;
  }
}

}  // namespace TALVANE_UNITY_ID
