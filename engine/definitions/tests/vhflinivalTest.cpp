// Field processing information of aggregates and value fields: accumulators and results,
// converted forms, edit lengths and the length behaviour that each derivation gives.
#include <cstring>
#include <string>
#include <vector>

#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhflini.h"
#include "engine/definitions/vhflinival.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/tests/ValueSetupFixture.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/vhregex.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/fields/RecordInstance.h"

namespace {

// Field definitions are filled in by hand, passed to vhflini_aggregate or vhflini_value_field
// inside a lambda run by inCall, and the returned FieldProcessingInfo is checked afterwards. Most
// checks start from valueDescriptor, the outermost step, and follow the descriptor slots inward to
// the source value. Which slot holds the child depends on the descriptor's kind, so the kind is
// asserted before its slots are read. Constant operands are converted while the field is set up,
// so a chain of conversions often collapses into one kDescConstant. The helpers below take their
// storage through vhgtmps and are called from inside those lambdas.
class FieldValueInfoTest : public ValueSetupTest {
 protected:
  // Fills in the request part of an aggregate and leaves its operand alone. Tests of totals and
  // averages set aggregate.operand on the returned field, and the missing-operand test relies on
  // it not being set here.
  static FieldDefinition* aggregate(int32_t function, int32_t resultKind, int32_t type,
                                    int32_t length, void* format = nullptr) {
    auto* field = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
    field->kind = 0;
    // Length and characters of the name are stored separately, so the 5 has to match "COUNT". The
    // name is the same for every function number, and the mask test finds it again on the
    // descriptors.
    field->name.length = 5;
    field->name.data = const_cast<char*>("COUNT");
    field->aggregate.aggregateFunction = function;
    field->aggregate.resultFormatKind = resultKind;
    field->aggregate.dataType = type;
    field->aggregate.resultLength = length;
    field->aggregate.formatSettings = format;
    return field;
  }
  // The default count mask: nine "Z" positions and one "9", printed in 10 positions.
  static MaskHolder* countMask() {
    // Kind 3 is the repeated position and kind 2 the single one: 9 + 1 = 10 positions. The printed
    // width in secondWord is not set here; a caller that formats with this mask stores it.
    MaskHolder* mask = nullptr;
    vh_new_mask_holder(&mask);
    MaskNode* zees = nullptr;
    MaskNode* nine = nullptr;
    vh_new_mask_node(&zees);
    vh_new_mask_node(&nine);
    zees->kind = 3;
    zees->count = 9;
    nine->kind = 2;
    nine->count = 1;
    zees->next = nine;
    mask->maskClass = 2;
    mask->elements = zees;
    return mask;
  }
  // The format of a value shown within constant texts: 1 the value, any other kind a 3-byte text.
  static TextFormat* shownWithin(const std::vector<int32_t>& elementKinds) {
    // Builds a format of kind 5 whose elements follow the order of the vector. {2, 1, 2} becomes a
    // text, the value and another text.
    auto* format = static_cast<TextFormat*>(vhgtmps(sizeof(TextFormat)));
    format->formatKind = 5;
    // The tail pointer first refers to the list head and then to the next link of the newest
    // element, so appending needs no special case for the first one and an empty vector adds
    // nothing.
    FormatElement** tail = &format->elements;
    for (int32_t kind : elementKinds) {
      auto* e = static_cast<FormatElement*>(vhgtmps(sizeof(FormatElement)));
      e->kind = kind;
      // The value's element carries length 0, because its width is that of the value shown. For a
      // text the 3 must match the three bytes of "<->".
      e->length = kind == 1 ? 0 : 3;
      e->text = "<->";
      *tail = e;
      tail = &e->next;
    }
    return format;
  }
  // Gives a visible marker for a descriptor without a name, so a comparison fails with a readable
  // message instead of reading through a null pointer.
  static std::string nameOf(const ProcessingDescriptor* d) {
    return d->name == nullptr ? std::string("<none>") : std::string(d->name->text);
  }
};

// ---- aggregates ----

TEST_F(FieldValueInfoTest, CountsAccumulateAFourByteUnsignedOne) {
  // Functions 10 and 11 must give the same accumulator, so both go through identical checks.
  for (int32_t function : {10, 11}) {
    FieldProcessingInfo* info = nullptr;
    // inCall gives 0 when the lambda ran through without a raised message; otherwise it gives the
    // message number, as the last test of this group of value fields expects. The info is read
    // after that check.
    ASSERT_EQ(inCall([&] { info = vhflini_aggregate(&context_, aggregate(function, 1, 9, 4)); }), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dataType, 9u);
    EXPECT_EQ(info->length, 4u);
    EXPECT_EQ(info->collation, nullptr);
    // Nothing to convert: the result is the counted constant itself.
    const ProcessingDescriptor* source = info->valueDescriptor;
    ASSERT_EQ(source->kind, kDescConstant);
    // For a constant, slot 0 points to the bytes and slot 2 holds their count, here the 4 bytes of
    // the unsigned integer.
    EXPECT_EQ(source->slot[2].word, 4);
    uint32_t one = 0;
    // The bytes are copied into a local integer, so the check does not depend on how the constant
    // is aligned in storage.
    std::memcpy(&one, source->slot[0].pointer, 4);
    EXPECT_EQ(one, 1u);
  }
}

// The count's per-record 1 is a constant: converted once, when the run is set up.
TEST_F(FieldValueInfoTest, ACountInAnotherTypeIsConvertedOnceAtSetUp) {
  FieldProcessingInfo* info = nullptr;
  // Type 2 with length 11 leaves one byte for a leading sign and ten for digits. Ten digits are
  // enough for the largest four-byte unsigned count, 4294967295.
  ASSERT_EQ(inCall([&] { info = vhflini_aggregate(&context_, aggregate(10, 1, 2, 11)); }), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 2u);
  EXPECT_EQ(info->length, 11u);
  const ProcessingDescriptor* result = info->valueDescriptor;
  ASSERT_EQ(result->kind, kDescConstant);
  EXPECT_EQ(result->dataType, 2);
  EXPECT_EQ(bytesOf(result), "+0000000001");
}

// Result format kind 3 takes a mask instead of a type and length, which are passed as 0 here. The
// result is still character data of 10 bytes, matching the ten mask positions.
TEST_F(FieldValueInfoTest, ACountFormattedByAnEditMaskIsText) {
  FieldProcessingInfo* info = nullptr;
  MaskHolder* mask = nullptr;
  ASSERT_EQ(inCall([&] {
              mask = countMask();
              // The width is stored before the aggregate is set up, since countMask leaves it open
              // and the set-up receives the finished mask.
              mask->secondWord = 10;
              info = vhflini_aggregate(&context_, aggregate(10, 3, 0, 0, mask));
            }),
            0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 0u);
  EXPECT_EQ(info->length, 10u);
  // mask program <- digits of the edited form <- conversion to edited numeric <- the count
  const ProcessingDescriptor* program = info->valueDescriptor;
  ASSERT_EQ(program->kind, kDescTextRoutine);
  EXPECT_EQ(program->length, 10);
  // The child sits in slot 1 of a text routine but in slot 0 of the normalised digits below it, so
  // each level needs its own slot number.
  const ProcessingDescriptor* digits = program->slot[1].descriptor;
  ASSERT_EQ(digits->kind, kDescNormalised);
  EXPECT_EQ(digits->slot[2].word, 10);  // ten integer digits, no fraction
  const ProcessingDescriptor* edited = digits->slot[0].descriptor;
  ASSERT_EQ(edited->kind, kDescConstant);  // the count's 1, edited once at set-up
  EXPECT_EQ(edited->dataType, 16);
  // The edited form is right-aligned: 14 blanks and the digit make 15 bytes, wider than the ten
  // digits that are taken from it afterwards.
  EXPECT_EQ(bytesOf(edited), std::string(14, ' ') + "1");
  EXPECT_EQ(nameOf(program), "COUNT");
  EXPECT_EQ(nameOf(digits), "COUNT");
}

// A packed field holds two digits per byte less one half byte for the sign. The 5-byte operand
// therefore has 5 * 2 - 1 = 9 digits and the 8-byte total 8 * 2 - 1 = 15, which leaves room for
// the sum to grow.
TEST_F(FieldValueInfoTest, ATotalAccumulatesItsOperandInMoreDigits) {
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              FieldDefinition* total = aggregate(2, 1, 6, 8);
              total->aggregate.operand = typedField("PRICE", integer(5), 6, 5);
              info = vhflini_aggregate(&context_, total);
            }),
            0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 6u);
  EXPECT_EQ(info->length, 8u);
  // packed 8 <- separate sign of 16 (15 digits) <- the packed 5-byte operand; the operand is
  // the constant 5, so the whole way is gone once at set-up.
  const ProcessingDescriptor* result = info->valueDescriptor;
  ASSERT_EQ(result->kind, kDescConstant);
  EXPECT_EQ(result->dataType, 6);
  // The size is given explicitly because the value begins with zero bytes, which would otherwise
  // end the string at once. The last byte holds the digit 5 and the positive sign C.
  EXPECT_EQ(bytesOf(result), std::string("\x00\x00\x00\x00\x00\x00\x00\x5C", 8));
}

// An edited value with separators and blanks is no form to add up in, so the chain goes from the
// edited operand to a plain digit string and back to an edited result.
TEST_F(FieldValueInfoTest, AnEditedAccumulatorIsKeptAsItsDigitString) {
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              FieldDefinition* source = typedField("RATE", integer(5), 16, 10);
              // Precision belongs to the operand: the average itself is given a type and length
              // only, and its result takes the 7 and 2 from here.
              source->value.digits = 7;
              source->value.decimals = 2;
              FieldDefinition* average = aggregate(6, 1, 16, 10);
              average->aggregate.operand = source;
              info = vhflini_aggregate(&context_, average);
            }),
            0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 16u);
  EXPECT_EQ(info->length, 10u);
  // The average works in 17 integer and 2 fraction digits: a sign and 19 digits; the result
  // formats them again with the source's 7 and 2.
  const ProcessingDescriptor* result = info->valueDescriptor;
  ASSERT_EQ(result->kind, kDescEditedFromText);
  EXPECT_EQ(result->slot[kEditSlotIntegerDigits].word, 7);
  EXPECT_EQ(result->slot[kEditSlotFractionDigits].word, 2);
  const ProcessingDescriptor* text = result->slot[kEditSlotChild].descriptor;
  ASSERT_EQ(text->kind, kDescConverted);
  EXPECT_EQ(text->slot[kConvSlotSourceType].word, 2);
  // The width of the digit string is 1 sign + 17 integer digits + 2 fraction digits = 20. The
  // source type 2 is the same leading-sign form as in the converted count above.
  EXPECT_EQ(text->slot[kConvSlotSourceLength].word, 20);
  const ProcessingDescriptor* digits = text->slot[kConvSlotChild].descriptor;
  ASSERT_EQ(digits->kind, kDescNormalised);
  EXPECT_EQ(digits->slot[1].word, 20);
  // Slot 1 holds the whole width and slot 2 the integer digits. What is left after the sign, 20 -
  // 1 - 17 = 2, is the fraction.
  EXPECT_EQ(digits->slot[2].word, 17);
  const ProcessingDescriptor* edited = digits->slot[0].descriptor;
  ASSERT_EQ(edited->kind, kDescConstant);  // the operand 5, edited once at set-up
  EXPECT_EQ(edited->dataType, 16);
  // The width is compared with the shared length rule rather than a literal, so this check follows
  // the rule if the edited layout changes.
  EXPECT_EQ(bytesOf(edited).size(), static_cast<size_t>(vh_edited_numeric_length(17, 2)));
}

// Function 2 needs an operand, and the helper supplies none. The process ends here rather than
// raising a message that inCall could return, so a death test is needed.
TEST_F(FieldValueInfoTest, AnAggregateWithoutItsOperandStopsTheProcess) {
  // The threadsafe style starts the test program anew for the dying statement instead of going on
  // from a plain fork, so threads of the parent cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(inCall([&] { vhflini_aggregate(&context_, aggregate(2, 1, 6, 8)); }),
               "4 in VHFLINI");
}

// Function 10 works without an operand in the tests above, so the result format kind 4 is what
// ends the process here. The number before the routine name tells this stop from the missing
// operand's.
TEST_F(FieldValueInfoTest, AnUnknownResultFormatStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(inCall([&] { vhflini_aggregate(&context_, aggregate(10, 4, 9, 4)); }),
               "3 in VHFLINI");
}

// ---- value fields ----

TEST_F(FieldValueInfoTest, AConvertedFormIsUsedOnACopy) {
  FieldDefinition* field = nullptr;
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              // The field is declared as 10 bytes of character data, while convertedUsed asks for
              // type 11 in 8 bytes. The result has to follow the converted pair and leave the
              // declared pair in place.
              field = valueField("AMOUNT", integer(5));
              field->value.dataType = 0;
              field->value.length = 10;
              field->value.lengthGiven = 1;
              field->value.convertedUsed = 1;
              field->value.convertedType = 11;
              field->value.convertedLength = 8;
              info = vhflini_value_field(&context_, field);
            }),
            0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 11u);
  EXPECT_EQ(info->length, 8u);
  // The info points back to the caller's definition, not to the altered copy, so code that goes
  // from the info to the field still finds the declared type and length.
  EXPECT_EQ(info->field, field);
  EXPECT_EQ(info->collation, nullptr);
  EXPECT_EQ(field->value.dataType, 0);  // the definition itself is unchanged
  EXPECT_EQ(field->value.length, 10);
  const ProcessingDescriptor* converted = info->valueDescriptor;
  ASSERT_EQ(converted->kind, kDescConstant);  // the integer 5 as a double, made at set-up
  EXPECT_EQ(converted->dataType, 11);
  double value = 0;
  // The size is asserted first because the next statement copies 8 bytes. The comparison may be
  // exact, since a double represents 5 without rounding.
  ASSERT_EQ(bytesOf(converted).size(), 8u);
  std::memcpy(&value, converted->slot[0].pointer, 8);
  EXPECT_EQ(value, 5.0);
}

TEST_F(FieldValueInfoTest, AValueShownWithinConstantTextsTakesTheirLength) {
  struct Case {
    const char* what;
    std::vector<int32_t> elementKinds;  // 1 the value, others a 3-byte text
    uint32_t length;
  };
  // The value "ab" has 2 bytes and each text 3. Showing the value twice counts it twice: 2 + 3 + 2
  // = 7. With no value element the texts do not count at all, so the length stays 2 and not 6.
  const std::vector<Case> cases = {
      {"value, text, value", {1, 2, 1}, 2 + 3 + 2},
      {"text around the value", {2, 1, 2}, 3 + 2 + 3},
      {"texts only", {2, 2}, 2},
  };
  for (const Case& c : cases) {
    FieldProcessingInfo* info = nullptr;
    ASSERT_EQ(inCall([&] {
                FieldDefinition* field = valueField("SHOWN", text("ab"));
                field->value.dataType = 0;
                field->value.formatSettings = shownWithin(c.elementKinds);
                info = vhflini_value_field(&context_, field);
              }),
              0);
    ASSERT_NE(info, nullptr) << c.what;
    EXPECT_EQ(info->dataType, 0u) << c.what;
    EXPECT_EQ(info->length, c.length) << c.what;
    EXPECT_NE(info->collation, nullptr) << c.what;  // character values compare by the side's
  }
}

// The constant texts are no encoding of the value: a value that uses the shown field (shown
// again, or concatenated) takes it as plain characters.
TEST_F(FieldValueInfoTest, AValueShownWithinConstantTextsIsPlainCharactersToItsUsers) {
  // The inner field is 3 + 2 + 3 = 8 bytes wide. Shown within texts again it gives 3 + 8 + 3 = 14,
  // and joined with "xy" it gives 8 + 2 = 10, so its users must see the full shown width and not
  // the 2 bytes of "ab".
  struct Case {
    const char* what;
    bool concatenated;
    uint32_t length;
  };
  const std::vector<Case> cases = {
      {"shown again within texts", false, 3 + (3 + 2 + 3) + 3},
      {"concatenated with a text", true, (3 + 2 + 3) + 2},
  };
  for (const Case& c : cases) {
    freshInvocation();
    FieldProcessingInfo* shown = nullptr;
    FieldProcessingInfo* info = nullptr;
    ASSERT_EQ(inCall([&] {
                // Both cases define fields with the same names, so each starts with an empty
                // context and meets no descriptor from the case before.
                context_ = ProcessingContext{};
                FieldDefinition* inner = valueField("SHOWN", text("ab"));
                inner->value.dataType = 0;
                inner->value.formatSettings = shownWithin({2, 1, 2});
                int32_t previous = 0;
                // The inner field gets its descriptor before the outer field refers to it. Keeping
                // the pointer allows its encoding to be checked after the outer field has been
                // built.
                shown = vh_field_descriptor_get_or_add(&context_, inner, &previous);
                FieldDefinition* outer =
                    valueField("OUTER", c.concatenated ? binaryNode(0, reference(inner), text("xy"))
                                                       : reference(inner));
                // The concatenation gets neither a type nor a format here, yet its result is still
                // expected to be character data.
                if (!c.concatenated) {
                  outer->value.dataType = 0;
                  outer->value.formatSettings = shownWithin({2, 1, 2});
                }
                info = vhflini_value_field(&context_, outer);
              }),
              0)
        << c.what;
    ASSERT_NE(info, nullptr) << c.what;
    EXPECT_EQ(shown->encoding, nullptr) << c.what;
    EXPECT_EQ(info->dataType, 0u) << c.what;
    EXPECT_EQ(info->length, c.length) << c.what;
  }
}

// A date shown within constant texts takes its own length: its date format is no character set.
TEST_F(FieldValueInfoTest, ADateShownWithinConstantTextsTakesItsLength) {
  // The reference leads to a date field of 19 bytes at position 1. Its format settings describe a
  // date, so reading them as a character set to work out the width would be wrong; 3 + 19 = 22 is
  // expected.
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              PositionPart* part = nullptr;
              vh_new_positional_position(&part);
              part->positional.startPosition = 1;
              part->positional.length = 19;
              // Type and format settings are filled in by one call, which keeps the two consistent
              // with each other.
              vhffmstd(&part->positional.dataType, &part->positional.formatSettings, 3);
              FieldDefinition* stamp = nullptr;
              vh_new_layout_field(&stamp);
              stamp->layout.positionPart = part;
              FieldDefinition* field = valueField("SHOWN", reference(stamp));
              field->value.dataType = 0;
              field->value.formatSettings = shownWithin({2, 1});
              info = vhflini_value_field(&context_, field);
            }),
            0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->dataType, 0u);
  EXPECT_EQ(info->length, 3u + 19u);
}

// A derivation that can drop bytes makes the length no longer fixed and the value possibly short.
// A plain value keeps its fixed length, whether it is a constant or the page number.
TEST_F(FieldValueInfoTest, DerivationsDecideHowTheLengthBehaves) {
  static SubstringRange range{2, 3};
  struct Case {
    const char* what;
    int32_t valueKind;  // 1 a text constant, 4 the page number
    int32_t derivation;
    // The argument's meaning depends on the derivation: kind 1 takes a small number stored in the
    // pointer itself, kind 7 the address of a range. It must not be dereferenced before the kind
    // is known.
    void* argument;
    int32_t fixed;
    int32_t mayBeShort;
  };
  const std::vector<Case> cases = {
      {"plain", 1, 0, nullptr, 1, 0},
      {"COMPRESSED", 1, 1, reinterpret_cast<void*>(1), 0, 1},
      {"TRUNCATE", 1, 1, reinterpret_cast<void*>(2), 0, 1},
      {"SUBSTRING", 1, 7, &range, 0, 1},
      {"page number", 4, 0, nullptr, 1, 0},
  };
  for (const Case& c : cases) {
    FieldProcessingInfo* info = nullptr;
    ASSERT_EQ(inCall([&] {
                FieldDefinition* field =
                    valueField("DERIVED", c.valueKind == 1 ? text("abcdef") : valueOf(4));
                field->value.derivationKind = c.derivation;
                field->value.derivationArgument = c.argument;
                info = vhflini_value_field(&context_, field);
              }),
              0)
        << c.what;
    ASSERT_NE(info, nullptr) << c.what;
    // In these rows the two flags are opposites, but they are separate facts: the datetime test
    // below has a value that may be short and still counts as fixed.
    EXPECT_EQ(info->fixedLength, c.fixed) << c.what;
    EXPECT_EQ(info->mayBeShort, c.mayBeShort) << c.what;
    EXPECT_EQ(info->varyingLength, 0) << c.what;
    EXPECT_EQ(info->encodingIdOfSide, 9) << c.what;
  }
}

// The field covers positions 5 to 5 + 19 - 1 = 23. Records may be as short as 10 and as long as
// 50, so a short record can end inside the field.
TEST_F(FieldValueInfoTest, ADatetimeThatMayBeShortIsNotFixedUnlessItHasANullOption) {
  for (int32_t nullOption : {0, 1}) {
    FieldProcessingInfo* info = nullptr;
    ASSERT_EQ(inCall([&] {
                // The reset comes before the record lengths are set, because it replaces the whole
                // context and would wipe them.
                context_ = ProcessingContext{};
                context_.minimumRecordLength = 10;
                context_.maximumRecordLength = 50;
                PositionPart* part = nullptr;
                vh_new_positional_position(&part);
                part->positional.startPosition = 5;
                part->positional.length = 19;
                part->positional.dataType = 15;
                FieldDefinition* stamp = nullptr;
                vh_new_layout_field(&stamp);
                stamp->layout.positionPart = part;
                FieldDefinition* field = typedField("WHEN", reference(stamp), 15, 19);
                field->value.nullHandlingState = nullOption;
                info = vhflini_value_field(&context_, field);
              }),
              0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->dataType, 15u);
    EXPECT_EQ(info->mayBeShort, 1) << nullOption;
    // A null option changes the fixed-length flag alone; the value still counts as possibly short
    // in both rounds.
    EXPECT_EQ(info->fixedLength, nullOption == 0 ? 0 : 1) << nullOption;
  }
}

// A number has no character positions until it is written out, so it is converted to text first
// and the substring step sits on top of that text.
TEST_F(FieldValueInfoTest, ASubstringCutsTheValueAsText) {
  static SubstringRange range{2, 3};
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              FieldDefinition* field = valueField("PART", integer(12345));
              field->value.derivationKind = 7;
              field->value.derivationArgument = &range;
              field->value.dataType = 0;
              // The field's length equals the second number of the range, the count of characters
              // kept.
              field->value.length = 3;
              info = vhflini_value_field(&context_, field);
            }),
            0);
  const ProcessingDescriptor* part = info->valueDescriptor;
  ASSERT_EQ(part->kind, kDescSubstring);
  EXPECT_EQ(part->slot[1].word, 2);
  EXPECT_EQ(part->slot[2].word, 3);
  const ProcessingDescriptor* asText = part->slot[0].descriptor;
  ASSERT_EQ(asText->kind, kDescConstant);  // the number's text, made at set-up
  EXPECT_EQ(asText->dataType, 16);
  // The text holds just the five digits with no padding, so positions in the range refer to digits
  // of the number.
  EXPECT_EQ(bytesOf(asText), "12345");
  EXPECT_EQ(nameOf(part), "PART");
}

// Character data needs no conversion step: the substring's child is the original constant. The
// child still holds all five characters, because the cut is a step of its own above it.
TEST_F(FieldValueInfoTest, ASubstringOfCharactersCutsTheCharactersThemselves) {
  static SubstringRange range{2, 3};
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              FieldDefinition* field = valueField("PART", text("ABCDE"));
              field->value.derivationKind = 7;
              field->value.derivationArgument = &range;
              field->value.dataType = 0;
              field->value.length = 3;
              info = vhflini_value_field(&context_, field);
            }),
            0);
  const ProcessingDescriptor* part = info->valueDescriptor;
  ASSERT_EQ(part->kind, kDescSubstring);
  const ProcessingDescriptor* characters = part->slot[0].descriptor;
  ASSERT_EQ(characters->kind, kDescConstant);
  EXPECT_EQ(bytesOf(characters), "ABCDE");
}

// EXTRACT: the value is matched by the expression (kind 23) and laid out by its format's groups
// and literal parts; the field varies in length.
TEST_F(FieldValueInfoTest, AnExtractionMatchesTheValueAndLaysOutItsGroups) {
  // The allocator and collector serve the compiled expression, so they are declared first and
  // outlive it.
  DefaultGarbageCollectedMemoryAllocator allocator;
  ObjectCollector collector;
  vhregex* compiled = vhregex_new(&collector, &allocator);
  // The pattern is passed with its length of 17 bytes, and the operand below repeats the same text
  // and length beside the compiled form.
  ASSERT_EQ(vhregex_compile("([a-z]+)-([0-9]+)", 17, compiled), 1);
  RegexOperand expression{"([a-z]+)-([0-9]+)", 17, 0, compiled, {}};
  // The elements are linked from last to first, and the format starts at the second group. The
  // chain runs group 2, colon, group 1, so "ab-12" is laid out as "12:ab".
  SubfieldElement first{1, 1, nullptr, nullptr};
  SubfieldElement colon{0, 1, &first, ":"};
  SubfieldElement second{1, 2, &colon, nullptr};
  SubfieldFormat format{&expression, &second, {}, 0};
  FieldProcessingInfo* info = nullptr;
  ASSERT_EQ(inCall([&] {
              FieldDefinition* field = valueField("PARTS", text("ab-12"));
              field->value.derivationKind = 5;
              // The format, its elements and the expression are locals handed over by address, so
              // they must stay alive until the value has been evaluated.
              field->value.derivationArgument = &format;
              info = vhflini_value_field(&context_, field);
            }),
            0);
  ProcessingDescriptor* extraction = info->valueDescriptor;
  ASSERT_EQ(extraction->kind, kDescRegex);
  EXPECT_EQ(info->fixedLength, 0);
  const unsigned char* value = nullptr;
  int32_t bit = 0, length = 0, state = -1;
  ValueResultFormat result{};
  RecordInstance record{};
  ValueEvaluationState evaluation{};
  // The evaluation state is initialised before vhrvfld receives it. The record can stay empty,
  // since the value comes from a constant and not from record positions.
  valueevaluationstate_init(&evaluation);
  ASSERT_EQ(inCall([&] {
              vhrvfld(extraction, &record, &evaluation, &value, &bit, &length, &result, &state);
            }),
            0);
  EXPECT_EQ(state, kValueValid);
  // The string is built from pointer and length, because an extracted value need not end with a
  // zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), static_cast<size_t>(length)),
            "12:ab");
  // Freeing comes last: the descriptor evaluated above was built from the format that holds this
  // compiled expression.
  vhregex_free(compiled);
}

TEST_F(FieldValueInfoTest, ValuesThatCannotBeBuiltYetAreReported) {
  struct Case {
    const char* what;
    int32_t valueKind;
    int32_t derivation;
    int raised;
  };
  const std::vector<Case> cases = {
      // A mask in text form is read at set-up; one whose text holds no mask ends the run.
      {"a mask in text form without a mask", 1, 2, 661},
  };
  for (const Case& c : cases) {
    freshInvocation();  // a raised message ends the invocation
    // Here the return value of inCall is the message number itself, 661, so a run that ends
    // normally with 0 fails the check.
    EXPECT_EQ(inCall([&] {
                FieldDefinition* field =
                    valueField("LATER", c.valueKind == 1 ? text("abc") : valueOf(c.valueKind));
                field->value.derivationKind = c.derivation;
                vhflini_value_field(&context_, field);
              }),
              c.raised)
        << c.what;
  }
}

}  // namespace
