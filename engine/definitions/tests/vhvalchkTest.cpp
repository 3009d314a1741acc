// Tests of the value checks of expressions: type rules of arithmetic, constant folding, choices,
// edits against the value's type, value fields (circular, precision) and number texts.
#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/definitions/tests/FieldChecksFixture.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"

namespace {

// These codes go to arithmetic() as its operator. Code 4 is skipped, so the constants can't be
// renumbered as a plain run, and kNegate takes one operand: its second argument is nullptr.
constexpr int kPlus = 0, kMinus = 1, kTimes = 2, kDivide = 3, kNegate = 5;

// Each test builds a value tree with the fixture's helpers, runs a check on it and compares the
// valid flag, the resulting attributes and the message numbers. messages() hands over only what
// was reported since it was last called, which is why loops read it once per case, after the
// check. context_ is shared by every check in a test, so a change to it lasts until the test
// changes it again.
class ValueCheckTest : public FieldChecksTest {
 protected:
  // The attributes and the reference set start anew on each call, so nothing from an earlier check
  // leaks into the result. The value itself can be changed by vhvalvl: constant arithmetic is
  // replaced in place, so a second call on the same value checks the folded form.
  ValueAttributes validate(ValueSpec* value) {
    ValueAttributes result = fresh();
    ReferenceSet references;
    vhvalvl(value, nullptr, &context_, &references, &result);
    return result;
  }
  // Type 15 is the date type in these tests. The format settings point to a static member, so the
  // pointer stays valid however long the field is used.
  static ValueSpec* dateField() {
    FieldDefinition* date = positional("D", 1, 15, 8);
    date->layout.positionPart->positional.formatSettings = &dateFormat;
    return fieldValue(date);
  }
  static int dateFormat;
};
int ValueCheckTest::dateFormat = 0;

// Two messages separate the ways an operand can fail. A date or large object mixed with a number
// gives 1450, while text under minus, times or negation, and a date minus a date, give 1027. The
// last case shows that a binary field times a constant passes without a message.
TEST_F(ValueCheckTest, ArithmeticNeedsOperandsOfOneClass) {
  struct Case {
    const char* what;
    ValueSpec* value;
    uint32_t valid;
    Messages expected;
  } cases[] = {
      {"text - text", arithmetic(kMinus, text("AB"), text("CD")), 0, {1027}},
      {"text * field", arithmetic(kTimes, text("AB"), fieldValue(positional("T", 1, 0, 2))), 0,
       {1027}},
      {"date + number", arithmetic(kPlus, dateField(), integer(1)), 0, {1450}},
      {"number + large object", arithmetic(kPlus, integer(1), fieldValue(positional("L", 1, 21, 8))),
       0, {1450}},
      {"date - date", arithmetic(kMinus, dateField(), dateField()), 0, {1027}},
      {"-text", arithmetic(kNegate, text("A"), nullptr), 0, {1027}},
      {"field * 2", arithmetic(kTimes, fieldValue(positional("N", 1, 9, 4)), integer(2)), 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(validate(c.value).valid, c.valid);
    EXPECT_EQ(messages(), c.expected);
  }
}

// A value of kind 6 carries no node, so its outcome rests on the context alone. With sideCount 2,
// currentSide 0 means the joined record and 1 means the checks of one input; with sideCount 0
// there is no join at all.
TEST_F(ValueCheckTest, TheJoinedRecordsSideIndicatorIsATwoByteIntegerOnlyOnTheJoinedRecord) {
  struct Case {
    const char* what;
    int32_t sideCount;
    int32_t currentSide;
    uint32_t valid;
    Messages expected;
  } cases[] = {
      {"outside a join", 0, 0, 0, {1439}},
      {"in a join input's own checks", 2, 1, 0, {1491}},
      {"on the joined record", 2, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both numbers are set for every case, because context_ would otherwise keep those of the case
    // before.
    context_.sideCount = c.sideCount;
    context_.currentSide = c.currentSide;
    const ValueAttributes result = validate(valueOf(6, nullptr));
    EXPECT_EQ(result.valid, c.valid);
    EXPECT_EQ(messages(), c.expected);
    // Type and length are compared only for the accepted case; nothing is promised about them
    // after a refusal.
    if (c.valid == 1) {
      EXPECT_EQ(result.dataType, 8u);
      EXPECT_EQ(result.length, 2);
    }
  }
}

// Folding has two results that must agree: the returned attributes describe the constant, and the
// ValueSpec is rewritten so that later checks see a plain constant instead of an operation.
TEST_F(ValueCheckTest, ConstantArithmeticIsFolded) {
  ValueSpec* product = arithmetic(kTimes, integer(2), integer(3));
  ValueAttributes result = validate(product);
  EXPECT_EQ(result.valid, 1u);
  // The kind in the attributes and the kind in the operand use different codes: the same 6 is kind
  // 8 here and kind 3 in the folded node below.
  EXPECT_EQ(result.constant.constantKind, 8);
  EXPECT_EQ(result.constant.integer, 6);
  // This has to stop the test on failure, since the cast below is valid only when the node has
  // become a constant operand.
  ASSERT_EQ(product->valueKind, 1);  // the arithmetic node is gone
  const auto* folded = static_cast<ConditionOperand*>(product->node);
  EXPECT_EQ(folded->constantKind, 3);
  EXPECT_EQ(static_cast<int32_t>(folded->valueWords[0]), 6);

  // A negative result is held as a sign and a magnitude: 2 - 5 gives sign -1 and integer 3, not
  // integer -3. Checking the folded node again must keep the sign.
  ValueSpec* difference = arithmetic(kMinus, integer(2), integer(5));
  result = validate(difference);
  EXPECT_EQ(result.constant.sign, -1);
  EXPECT_EQ(result.constant.integer, 3);
  // Checked again, the folded constant is the same value.
  result = validate(difference);
  EXPECT_EQ(result.valid, 1u);
  EXPECT_EQ(result.constant.sign, -1);

  // A quotient that is not whole can't be held as an integer, so 7 / 2 becomes the decimal text
  // 3.5 with kind 16. The string is built from pointer and length, so the test doesn't rely on a
  // terminating zero.
  ValueSpec* half = arithmetic(kDivide, integer(7), integer(2));
  result = validate(half);
  EXPECT_EQ(result.constant.constantKind, 16);
  EXPECT_EQ(std::string(static_cast<const char*>(result.constant.pointer),
                        result.constant.textLength),
            "3.5");
  EXPECT_EQ(validate(half).valid, 1u);
  // Read only here, so it covers all the checks above, including the repeated ones.
  EXPECT_EQ(messages(), Messages{});
}

// The zero divisor is found while the constants are folded: the value becomes invalid and 1025 is
// reported.
TEST_F(ValueCheckTest, DivisionByAZeroConstantIsAnOverflow) {
  EXPECT_EQ(validate(arithmetic(kDivide, integer(7), integer(0))).valid, 0u);
  EXPECT_EQ(messages(), (Messages{1025}));
}

// Plus on two texts joins them, so the length is the sum, 2 + 3 = 5. Although both operands are
// literals, the result is not marked constant and the node keeps kind 2, the arithmetic node.
TEST_F(ValueCheckTest, TextsAreConcatenatedNotFolded) {
  ValueSpec* both = arithmetic(kPlus, text("AB"), text("CDE"));
  ValueAttributes result = validate(both);
  EXPECT_EQ(result.valid, 1u);
  EXPECT_EQ(result.dataType, 0u);
  EXPECT_EQ(result.length, 5);
  EXPECT_EQ(result.isConstant, 0u);
  EXPECT_EQ(both->valueKind, 2);
  EXPECT_EQ(messages(), Messages{});
}

// Zero is the edge case: it counts as one digit, where counting by repeated division by ten would
// give none. The last case is the largest 32-bit integer, with ten digits.
TEST_F(ValueCheckTest, IntegerConstantsCountTheirDigits) {
  struct Case {
    int32_t value, digits;
  } cases[] = {{0, 1}, {100, 3}, {2147483647, 10}};
  for (const Case& c : cases) {
    ValueAttributes result = validate(integer(c.value));
    EXPECT_EQ(result.constant.constantDigits, c.digits) << c.value;
    EXPECT_EQ(result.dataType, 13u);
  }
}

TEST_F(ValueCheckTest, AUnicodeLiteralThatIsNotUtf8StaysValid) {
  // Neither byte 0xFF nor 0xFE can occur in UTF-8. Message 2425 is reported, yet valid stays 1, so
  // a reported message does not by itself mean that the value was refused.
  ValueSpec* value = text("\xff\xfe");
  static_cast<ConditionOperand*>(value->node)->valueWords[2] = 0;  // U'...'
  EXPECT_EQ(validate(value).valid, 1u);
  EXPECT_EQ(messages(), (Messages{2425}));
}

// vhvlfedt changes both of its arguments. An edit that doesn't suit the type is dropped, leaving
// editKind 0, and usually the value becomes invalid as well. Function 2 on a number is the
// exception: the edit is dropped with message 669, but the value stays valid.
TEST_F(ValueCheckTest, EditsAgainstTheTypeOfTheirValue) {
  struct Case {
    const char* what;
    int32_t editKind, subKind;
    uint32_t type;
    uint32_t valid;
    int32_t keptKind;
    Messages expected;
  } cases[] = {
      {"numeric mask on text", 3, 0, 0, 0, 0, {671}},
      {"numeric mask on number", 3, 0, 9, 1, 3, {}},
      {"date mask on number", 4, 0, 9, 0, 0, {668}},
      {"date mask on date", 4, 0, 15, 1, 4, {}},
      {"function 2 on number", 1, 2, 9, 1, 0, {669}},
      {"function 1 on text", 1, 1, 0, 1, 1, {}},
      {"sub-string of a bit field", 7, 0, 19, 0, 0, {812}},
      {"date component of text", 6, 0, 0, 0, 0, {991}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The edit is made anew for each case because the call may overwrite its kind.
    FieldEdit edit{};
    edit.editKind = c.editKind;
    edit.subKind = c.subKind;
    ValueAttributes value = fresh();
    // Set by hand, so that a 0 afterwards can only come from vhvlfedt.
    value.valid = 1;
    value.dataType = c.type;
    vhvlfedt(&edit, &value, nullptr);
    EXPECT_EQ(value.valid, c.valid);
    EXPECT_EQ(edit.editKind, c.keptKind);
    EXPECT_EQ(messages(), c.expected);
  }
}

// The circle is A to B, then through the sum in B back to A. State 2 marks a field whose check
// failed, and both fields in the circle end in it.
TEST_F(ValueCheckTest, AValueFieldThatRefersToItselfIsCircular) {
  FieldDefinition* a = valueField("A", nullptr);
  FieldDefinition* b = valueField("B", arithmetic(kPlus, fieldValue(a), integer(1)));
  // A has to exist before B can refer to it, so the circle is closed only here.
  a->value.value = fieldValue(b);
  ValueAttributes result = fresh();
  vhchkfl(a, &context_, &result);
  EXPECT_EQ(result.valid, 0u);
  EXPECT_EQ(a->check.checkState, 2);
  EXPECT_EQ(b->check.checkState, 2);
  // Checking either field again must not report the circle a second time; the single 287 below
  // covers all three calls.
  vhchkfl(a, &context_, &result);
  vhchkfl(b, &context_, &result);
  EXPECT_EQ(messages(), (Messages{287}));
}

TEST_F(ValueCheckTest, AValueFieldKeepsTheAttributesOfItsValue) {
  FieldDefinition* sum =
      valueField("SUM", arithmetic(kPlus, fieldValue(positional("N", 1, 9, 4)), integer(5)));
  ValueAttributes result = fresh();
  vhchkfl(sum, &context_, &result);
  EXPECT_EQ(result.valid, 1u);
  EXPECT_EQ(result.hasProcessingFormat, 1u);
  EXPECT_EQ(result.processingType, 11u);
  EXPECT_EQ(sum->check.checkState, 1);
  // The second check writes to fresh attributes. With the first result reused, equal values could
  // be mere leftovers. A field in state 1 must return the same type and length when checked again.
  ValueAttributes again = fresh();
  vhchkfl(sum, &context_, &again);
  EXPECT_EQ(again.dataType, result.dataType);
  EXPECT_EQ(again.length, result.length);
  EXPECT_EQ(messages(), Messages{});
}

TEST_F(ValueCheckTest, ANumericEditMaskOnACharacterFieldIsRefusedOnce) {
  FieldDefinition* edited = valueField("E", fieldValue(positional("T", 1, 0, 8)));
  FieldEdit edit{};
  edit.editKind = 3;
  edited->check.edit = &edit;
  ValueAttributes result = fresh();
  // Two checks, one message: the refusal is remembered with the field, while the result still says
  // invalid.
  for (int i = 0; i < 2; ++i) vhchkfl(edited, &context_, &result);
  EXPECT_EQ(result.valid, 0u);
  EXPECT_EQ(messages(), (Messages{671}));
}

// vh_check_precision returns 0 for accepted and 1 for refused, the reverse of the valid flag. A
// first argument of 0 lets even a length of 70000 pass, while 12 against a length of 7 is refused.
TEST_F(ValueCheckTest, PrecisionMustFitTheLengthAndTheType) {
  EXPECT_EQ(vh_check_precision(5, 7, 2, nullptr), 0);
  EXPECT_EQ(vh_check_precision(0, 70000, 0, nullptr), 0);
  EXPECT_EQ(vh_check_precision(12, 7, 2, nullptr), 1);
  EXPECT_EQ(vh_check_precision(3, -1, -1, nullptr), 1);
  EXPECT_EQ(messages(), (Messages{559, 562}));

  // Here 3 digits would fit into a length of 8, so it is the character type that refuses them,
  // with a message of its own.
  FieldDefinition* text = valueField("P", fieldValue(positional("T", 1, 0, 8)));
  text->value.dataType = 0;
  text->value.length = 8;
  text->value.digits = 3;
  text->value.decimals = 0;
  ValueAttributes result = fresh();
  vhchkfl(text, &context_, &result);
  EXPECT_EQ(result.valid, 0u);
  EXPECT_EQ(messages(), (Messages{560}));
}

TEST_F(ValueCheckTest, AChoiceCombinesItsBranches) {
  NamedCondition* always = condition(
      "ALWAYS", comparison(1, fieldValue(positional("K", 1, 0, 1)), text("Y")));
  // The choice holds its condition by name only, so the condition must be listed in the task
  // before the value is checked. The check then also marks the condition itself as checked, state
  // 1.
  task_->namedConditions = always;
  NameReference* name = nullptr;
  vhsymref_new(&name, 6, "ALWAYS");
  auto* choice = static_cast<ConditionalValue*>(vhgtmps(sizeof(ConditionalValue)));
  choice->condition = name;
  choice->whenTrue = fieldValue(positional("A", 2, 0, 5));
  choice->whenFalse = fieldValue(positional("B", 7, 0, 5));
  ValueAttributes result = validate(valueOf(3, choice));
  EXPECT_EQ(result.valid, 1u);
  EXPECT_EQ(result.dataType, 0u);
  EXPECT_EQ(result.length, 5);
  EXPECT_EQ(always->checkState, 1);

  // The same condition is reused, so only the branches can cause the failure: characters on one
  // side, an integer on the other.
  auto* mixed = static_cast<ConditionalValue*>(vhgtmps(sizeof(ConditionalValue)));
  mixed->condition = name;
  mixed->whenTrue = fieldValue(positional("A", 2, 0, 5));
  mixed->whenFalse = integer(3);
  EXPECT_EQ(validate(valueOf(3, mixed)).valid, 0u);
  EXPECT_EQ(messages(), (Messages{115}));  // the THEN and ELSE values are incompatible
}

// Despite its name, the function answers 1 or 0 here, not a length. An empty text and leading
// blanks count as a number; a letter or a second decimal point does not.
TEST_F(ValueCheckTest, NumberTexts) {
  char comma[] = ",";
  char point[] = ".";
  // The separators are given explicitly, so the cases don't depend on the locale of the machine.
  LocaleConventions conventions{};
  conventions.thousandsSeparator = comma;
  conventions.thousandsSeparatorLength = 1;
  conventions.decimalPoint = point;
  conventions.decimalPointLength = 1;
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"1,234.5", 1}, {"12a", 0}, {"-42", 1}, {"", 1}, {"  7", 1}, {"1.2.3", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(vh_numeric_text_length(c.text, static_cast<int32_t>(std::strlen(c.text)),
                                     &conventions),
              c.expected)
        << c.text;
  }
}

}  // namespace

namespace {

// The declared type and length replace those of the value, so an accepted integer comes back as
// type 8 and not as the 13 of a bare literal. One unsigned byte ends at 255, so 300 is refused
// with 37; text for a packed number is refused with 292.
TEST_F(ValueCheckTest, ADeclaredTypeTakesTheValueAndItsConstantMustFit) {
  struct Case {
    const char* what;
    ValueSpec* value;
    int32_t type, length;
    uint32_t valid;
    Messages expected;
  } cases[] = {
      {"integer into 4-byte binary", integer(1000), 8, 4, 1, {}},
      {"300 into 1-byte unsigned binary", integer(300), 9, 1, 0, {37}},
      {"text into packed", text("ABC"), 6, 4, 0, {292}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldDefinition* field = valueField("V", c.value);
    field->value.dataType = c.type;
    field->value.length = c.length;
    ValueAttributes result = fresh();
    vhchkfl(field, &context_, &result);
    EXPECT_EQ(result.valid, c.valid);
    if (c.valid == 1) {
      EXPECT_EQ(result.dataType, static_cast<uint32_t>(c.type));
      EXPECT_EQ(result.length, c.length);
    }
    EXPECT_EQ(messages(), c.expected);
  }
}

}  // namespace

namespace {

TEST_F(ValueCheckTest, ANumberWithAnExponentIsWrittenOut) {
  ConditionOperand* operand = nullptr;
  vh_new_condition_operand(&operand);
  operand->constantKind = 5;
  // Word 0 holds the length of the text, 5 characters for 1.5E3, and word 1 its address. The
  // literal has static storage, so the address stays valid.
  operand->valueWords[0] = 5;
  operand->valueWords[1] = reinterpret_cast<uintptr_t>("1.5E3");
  ValueAttributes result = validate(valueOf(1, operand));
  EXPECT_EQ(result.valid, 1u);
  EXPECT_EQ(result.dataType, 16u);
  EXPECT_EQ(std::string(static_cast<const char*>(result.constant.pointer),
                        result.constant.textLength),
            "1500");
  // The digits are counted in the written-out form: 1500 has four and no decimals, though 1.5E3
  // shows one.
  EXPECT_EQ(result.constant.constantDigits, 4);
  EXPECT_EQ(result.constant.constantDecimals, 0);
}

}  // namespace

namespace {

TEST_F(ValueCheckTest, AnEditMaskInTextFormIsParsedForTheValuesType) {
  TaskTextLine* at = line("(ZZ9)");
  FieldDefinition* number = valueField("N", fieldValue(positional("B", 1, 9, 4)));
  FieldEdit edit{};
  // Kind 2 is a mask still in text form, known only by its place in the task text. The check
  // parses it for the type of the value and turns the kind into 3, with the parsed mask attached.
  edit.editKind = 2;
  edit.location = TextPosition{at, 1};
  number->check.edit = &edit;
  ValueAttributes result = fresh();
  vhchkfl(number, &context_, &result);
  EXPECT_EQ(result.valid, 1u);
  EXPECT_EQ(edit.editKind, 3);
  ASSERT_NE(edit.parsed, nullptr);
  EXPECT_NE(static_cast<MaskHolder*>(edit.parsed)->elements, nullptr);
  EXPECT_EQ(result.dataType, 0u);  // a mask prints characters
  EXPECT_EQ(messages(), Messages{});

  FieldDefinition* text = valueField("T", fieldValue(positional("C", 1, 0, 4)));
  FieldEdit textEdit{};
  textEdit.editKind = 2;
  textEdit.location = TextPosition{at, 1};
  text->check.edit = &textEdit;
  // The result still holds valid 1 from the numeric field, so the 0 below shows that this check
  // cleared it. The same mask text is refused for a character value.
  vhchkfl(text, &context_, &result);
  EXPECT_EQ(result.valid, 0u);
  EXPECT_EQ(messages(), (Messages{671}));
}

// A date mask written after a date value may only show parts the value's own mask holds.
TEST_F(ValueCheckTest, ADateMaskShowsOnlyPartsOfTheValuesFormat) {
  auto* held = static_cast<DateMaskRecord*>(vhgtmps(sizeof(DateMaskRecord)));
  ASSERT_EQ(vhparse_date_mask_text(held, "YEAR-MM0-DD0", 12), 1);
  // Made outside the loop, since the date field of each case points to it while it is checked.
  DateFormatNode format{held, {0, 0}};
  const struct {
    const char* mask;
    uint32_t valid;
    Messages expected;
  } cases[] = {
      {"(DD0.MM0.YEAR)", 1, {}},
      {"(MM0)", 1, {}},
      {"(HH0)", 0, {996}},
      {"(YEAR HH0:MI0)", 0, {996}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    FieldDefinition* date = positional("D", 1, 15, 10);
    date->layout.positionPart->positional.formatSettings = &format;
    FieldDefinition* shown = valueField("S", fieldValue(date));
    FieldEdit edit{};
    edit.editKind = 2;
    edit.location = TextPosition{line(c.mask), 1};
    shown->check.edit = &edit;
    ValueAttributes result = fresh();
    vhchkfl(shown, &context_, &result);
    EXPECT_EQ(result.valid, c.valid);
    // The kind is 4 for the refused masks too: the text was parsed as a date mask first, and its
    // parts were compared with the format afterwards. In the last mask two parts are not held, yet
    // 996 is reported once.
    EXPECT_EQ(edit.editKind, 4);
    EXPECT_EQ(messages(), c.expected);
  }
}

}  // namespace

namespace {

// One value is checked three times with only the context changed, so a refusal must not stick to
// it. Naming side 1 fails without a join, passes on the joined record, and fails with 1486 while
// side 2 is being checked.
TEST_F(ValueCheckTest, TheJoinSideAFieldNames) {
  ValueSpec* leftSide = fieldValue(positional("K", 1, 0, 4));
  static_cast<ValueNode*>(leftSide->node)->joinSide = 1;
  EXPECT_EQ(validate(leftSide).valid, 0u);  // no join sides
  EXPECT_EQ(messages(), (Messages{863}));

  context_.sideCount = 2;
  EXPECT_EQ(validate(leftSide).valid, 1u);
  EXPECT_EQ(context_.currentSide, 0);  // the side is restored
  context_.currentSide = 2;
  EXPECT_EQ(validate(leftSide).valid, 0u);
  EXPECT_EQ(messages(), (Messages{1486}));
}

}  // namespace
