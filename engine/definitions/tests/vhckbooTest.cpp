// Tests of the condition checks: comparisons by type, CT/NC and MT/NM operands, regular
// expressions, named conditions (memoised, circular), and field availability.
#include "engine/definitions/tests/FieldChecksFixture.h"
#include "engine/definitions/vhckboo.h"
#include "common/ValueHandling/vhregex.h"
#include "engine/execution/RunContext.h"

namespace {

// Comparator codes the tests put into comparison nodes. They are plain numbers here, so they must
// be kept equal to the codes vhckboo acts on.
constexpr int kEQ = 1, kCT = 9, kMT = 11;

// Runs conditions through vhckboo and keeps its two results apart: the return value tells whether
// a circular reference was met, the verdict whether the condition is valid.
class ConditionCheckTest : public FieldChecksTest {
 protected:
  // Gives each call a fresh ReferenceSet and expects it to be empty afterwards, so a name left in
  // the set by any path through the check fails the calling test, even when the verdict is right.
  int check(ConditionNode* node, int* verdict) {
    ReferenceSet references;
    const int circular = vhckboo(node, nullptr, "C", 1, &context_, &references, verdict);
    EXPECT_TRUE(pointerset_count(&references) == 0);
    return circular;
  }
  // Builds the right operand of an MT comparison. The operand keeps the caller's pointer without
  // copying the text, so the pattern must outlive the check, as a string literal does. The length
  // comes from strlen, so a pattern with a zero byte inside would be cut there. Without a position
  // the location holds a null line.
  ValueSpec* regex(const char* pattern, TaskTextLine* at = nullptr, int32_t column = 0) {
    auto* operand = static_cast<RegexOperand*>(vhgtmps(sizeof(RegexOperand)));
    operand->pattern = pattern;
    operand->patternLength = static_cast<int32_t>(std::strlen(pattern));
    operand->location = TextPosition{at, column};
    ValueSpec* value = valueOf(1, operand);
    value->valueFlags = 3;
    return value;
  }
};

// For EQ the types decide: packed against binary is valid, while packed against text and two large
// objects give 289. For CT the lengths count too: a 10-byte left side cannot contain 12 bytes and
// gives 355, the reverse passes, and a left length of 0 (open) is accepted.
TEST_F(ConditionCheckTest, ComparisonsByType) {
  struct Case {
    const char* what;
    int comparator;
    int32_t leftType, leftLength, rightType, rightLength;
    int verdict;
    Messages expected;
  } cases[] = {
      {"text EQ text", kEQ, 0, 10, 0, 12, 1, {}},
      {"packed EQ text", kEQ, 6, 4, 0, 4, 0, {289}},
      {"large object EQ large object", kEQ, 21, 0, 21, 0, 0, {289}},
      {"binary EQ packed", kEQ, 9, 4, 6, 4, 1, {}},
      {"10 bytes CT 12 bytes", kCT, 0, 10, 0, 12, 0, {355}},
      {"12 bytes CT 10 bytes", kCT, 0, 12, 0, 10, 1, {}},
      {"open length CT 12 bytes", kCT, 0, 0, 0, 12, 1, {}},
      {"packed CT text", kCT, 6, 4, 0, 4, 0, {355}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The right field starts at byte 20, clear of the longest left field, which ends at byte 12.
    ConditionNode* node =
        comparison(c.comparator, fieldValue(positional("L", 1, c.leftType, c.leftLength)),
                   fieldValue(positional("R", 20, c.rightType, c.rightLength)));
    // Neither valid nor invalid, so a check that never stores its verdict fails the test whichever
    // result is expected.
    int verdict = -1;
    EXPECT_EQ(check(node, &verdict), 0);
    EXPECT_EQ(verdict, c.verdict);
    // Read once per case: the valid row after the two 289 rows expects an empty list, so
    // messages() has to hand over only what came since its last call.
    EXPECT_EQ(messages(), c.expected);
  }
}

// The messages are read once, after all three checks. A field on the right and a bit field on the
// left account for 921 and 922, and the valid comparison adds nothing.
TEST_F(ConditionCheckTest, MatchesNeedsARegularExpressionOnTheRight) {
  int verdict = -1;
  check(comparison(kMT, fieldValue(positional("L", 1, 0, 10)), fieldValue(positional("R", 11, 0, 5))),
        &verdict);
  EXPECT_EQ(verdict, 0);
  check(comparison(kMT, fieldValue(bitField("B", 1, 1, 3)), regex("a+")), &verdict);
  EXPECT_EQ(verdict, 0);
  check(comparison(kMT, fieldValue(positional("L", 1, 0, 10)), regex("^[A-Z]+$")), &verdict);
  EXPECT_EQ(verdict, 1);
  EXPECT_EQ(messages(), (Messages{921, 922}));
}

TEST_F(ConditionCheckTest, AnUnclosedGroupIsReportedWithTheCompilersReasonAndColumn) {
  // Counted from 1, the opening quote is column 19 and the closing one column 25. The operand's
  // column below is an offset from 0, so 19 there means the letter a.
  TaskTextLine* at = line("/CONDITION C L MT \"ab(cd\"");
  // The pattern's text starts after the quote at column 19.
  ValueSpec* expression = regex("ab(cd", at, 19);
  int verdict = -1;
  check(comparison(kMT, fieldValue(positional("L", 1, 0, 10)), expression), &verdict);
  EXPECT_EQ(verdict, 0);
  const std::vector<std::string> log = lines();
  std::string all;
  // Joined into one text so the reason is found on whichever line it was written; the same text is
  // printed when an expectation fails.
  for (const std::string& l : log) all += l + "\n";
  EXPECT_NE(all.find("(RESYNTAXERR) missing closing parenthesis"), std::string::npos) << all;
  // The caret stands under the column of the fault: PCRE2 finds it at the end of the pattern
  // (offset 5), so column 19 + 5 + 1, the closing quote.
  size_t textLine = 0;
  while (textLine < log.size() && log[textLine].find("/CONDITION") == std::string::npos) ++textLine;
  // Also stops the test when the statement was not listed at all, since textLine then equals
  // log.size() and indexing past it would be undefined.
  ASSERT_LT(textLine + 1, log.size()) << all;
  // Taken relative to where the statement starts, so whatever the listing prints before the text,
  // if it is the same on both lines, does not shift the result.
  const size_t column = log[textLine + 1].find('^') - log[textLine].find("/CONDITION") + 1;
  EXPECT_EQ(column, 25u) << all;
}

TEST_F(ConditionCheckTest, AFieldUsedByThreeConditionsIsReportedOnce) {
  // Bytes 75 to 84, so the field runs past the 80 bytes the comment measures it against.
  FieldDefinition* shared = positional("WIDE", 75, 0, 10);  // ends after byte 80
  int verdict = -1;
  for (int i = 0; i < 3; ++i) {
    // Each round makes a new condition and a new ReferenceSet around the same field, so a kept
    // checkState cannot be what holds back the repeated message.
    NamedCondition* named =
        condition("C", comparison(kEQ, fieldValue(shared), text("ABC")));
    ReferenceSet references;
    vhckboo_check_cached(named, &context_, &references);
    // The condition is marked invalid in all three rounds. Only the message is given once, not the
    // failure.
    EXPECT_EQ(named->checkState, 2);
    (void)verdict;
  }
  EXPECT_EQ(messages(), (Messages{331}));
}

// Checking A leads to B and from there back to A, so one call settles both conditions.
TEST_F(ConditionCheckTest, NamedConditionsAreCheckedOnceAndCircularReferencesFound) {
  // A references B, B references A.
  NameReference* nameA = nullptr;
  NameReference* nameB = nullptr;
  vhsymref_new(&nameA, 1, "A");
  vhsymref_new(&nameB, 1, "B");
  ConditionNode* refA = nullptr;
  ConditionNode* refB = nullptr;
  vh_new_condition_node(&refA);
  vh_new_condition_node(&refB);
  // Kind 5 marks a node that refers to a named condition; its left operand is then the name and
  // not a value.
  refA->nodeKind = refB->nodeKind = 5;
  refA->left = nameA;
  refB->left = nameB;
  refA->reference.resolution = refB->reference.resolution = 2;
  NamedCondition* a = condition("A", refB);
  NamedCondition* b = condition("B", refA);
  // The nodes hold only names, so the conditions are reached through the task's chain, and both
  // must be linked into it before the check.
  a->next = b;
  task_->namedConditions = a;
  ReferenceSet references;
  // The return value is the only sign of the circle. No message is given, as the last expectation
  // shows, so a caller has to act on the 1.
  EXPECT_EQ(vhckboo_check_cached(a, &context_, &references), 1);
  EXPECT_TRUE(pointerset_count(&references) == 0);
  EXPECT_EQ(a->checkState, 2);
  EXPECT_EQ(b->checkState, 2);
  // With checkState already at 2 the walk is not repeated, so the circle is told to the first
  // caller only; a later one gets 0 and must look at checkState.
  EXPECT_EQ(vhckboo_check_cached(a, &context_, &references), 0);  // kept
  EXPECT_EQ(messages(), Messages{});
}

TEST_F(ConditionCheckTest, AConditionJoiningAValidNamedConditionIsValid) {
  NamedCondition* inner =
      condition("INNER", comparison(kEQ, fieldValue(positional("L", 1, 0, 4)), text("ABCD")));
  task_->namedConditions = inner;
  NameReference* name = nullptr;
  vhsymref_new(&name, 5, "INNER");
  ConditionNode* reference = nullptr;
  vh_new_condition_node(&reference);
  reference->nodeKind = 5;
  reference->left = name;
  reference->reference.resolution = 2;
  ConditionNode* both = nullptr;
  vh_new_condition_node(&both);
  // Kind 2 joins two conditions, here a reference by name and a comparison written in place.
  both->nodeKind = 2;
  both->left = reference;
  both->right = comparison(kEQ, fieldValue(positional("M", 5, 0, 2)), text("XY"));
  int verdict = -1;
  EXPECT_EQ(check(both, &verdict), 0);
  EXPECT_EQ(verdict, 1);
  // Checking the outer condition also settled the inner one: state 1 is the valid result, against
  // 2 for an invalid one.
  EXPECT_EQ(inner->checkState, 1);
  EXPECT_EQ(messages(), Messages{});
}

// The binary field and the single bit pass. The character field gets verdict 0, and the one 2700
// read after the loop is its message.
TEST_F(ConditionCheckTest, AValueUsedAsAConditionMustBeNumericOrOneBit) {
  struct Case {
    FieldDefinition* field;
    int verdict;
  } cases[] = {
      {positional("N", 1, 9, 4), 1},
      {bitField("B", 1, 1, 1), 1},
      {positional("T", 1, 0, 4), 0},
  };
  for (const Case& c : cases) {
    ConditionNode* node = nullptr;
    vh_new_condition_node(&node);
    node->nodeKind = 1;
    node->left = fieldValue(c.field);
    int verdict = -1;
    check(node, &verdict);
    EXPECT_EQ(verdict, c.verdict);
  }
  EXPECT_EQ(messages(), (Messages{2700}));
}

TEST_F(ConditionCheckTest, AFigurativeConstantTakesTheOtherOperandsLength) {
  ConditionOperand* spaces = nullptr;
  vh_new_condition_operand(&spaces);
  // Before the check, kind 0 with the fill character in the third word describes a constant that
  // has no length yet.
  spaces->constantKind = 0;
  spaces->valueWords[2] = ' ';
  ConditionNode* node =
      comparison(kEQ, fieldValue(positional("L", 1, 0, 6)), valueOf(1, spaces));
  int verdict = -1;
  check(node, &verdict);
  EXPECT_EQ(verdict, 1);
  // The operand is rewritten in place: kind 1, the address of the text in word 0 and its length in
  // word 1. Against the 6-byte field L that gives six spaces.
  EXPECT_EQ(spaces->constantKind, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(spaces->valueWords[0]), spaces->valueWords[1]),
            "      ");
}

// The expression has two groups, so element number 3 is refused with 163 and number 2 is accepted.
// Only the element list changes between the calls.
TEST_F(ConditionCheckTest, SubfieldNumbersMustNameGroupsOfTheExpression) {
  auto* expression = static_cast<RegexOperand*>(vhgtmps(sizeof(RegexOperand)));
  expression->pattern = "(a)-(b)";
  expression->patternLength = 7;
  SubfieldElement third{1, 3, nullptr};
  SubfieldElement second{1, 2, nullptr};
  SubfieldFormat format{expression, &third, {}};
  EXPECT_EQ(vh_check_subfield_numbers(&format), 0);
  format.elements = &second;
  EXPECT_EQ(vh_check_subfield_numbers(&format), 1);
  EXPECT_EQ(messages(), (Messages{163}));
}

TEST_F(ConditionCheckTest, AvailabilityOfTheFieldsOfACondition) {
  FieldDefinition* kept = positional("KEPT", 1, 0, 4);
  FieldDefinition* dropped = positional("DROPPED", 5, 0, 4);
  // The list carries no count; the null entry ends it.
  FieldDefinition* available[] = {kept, nullptr};
  EXPECT_EQ(vh_check_condition_fields(comparison(kEQ, fieldValue(kept), text("A")), available), 1);
  EXPECT_EQ(vh_check_condition_fields(comparison(kEQ, fieldValue(dropped), text("A")), available),
            0);
  // An unnamed field at the position of an available one is bound to it.
  FieldDefinition* unnamed = positional("", 1, 0, 4);
  unnamed->name.length = 0;
  ValueSpec* value = fieldValue(unnamed);
  // Success here also changes the operand: its value node is redirected from the unnamed field to
  // KEPT, which has the same start, type and length.
  EXPECT_EQ(vh_check_operand_fields(value, available), 1);
  EXPECT_EQ(static_cast<ValueNode*>(value->node)->target, kept);
}

}  // namespace

namespace {

class RegexRecordTest : public ConditionCheckTest {
 protected:
  // The base fixture comes first, so vhpiini runs with the context and task already set up; the
  // teardown goes the other way round.
  void SetUp() override {
    ConditionCheckTest::SetUp();
    vhpiini();
  }
  void TearDown() override {
    vhpiini_term();
    ConditionCheckTest::TearDown();
  }
  // Unlike regex(), this returns the bare operand, because vhckregx takes it without a value
  // around it. Option 1 asks for matching by character, 0 for matching by byte.
  RegexOperand* operand(const char* pattern, int32_t options) {
    auto* expression = static_cast<RegexOperand*>(vhgtmps(sizeof(RegexOperand)));
    expression->pattern = pattern;
    expression->patternLength = static_cast<int32_t>(std::strlen(pattern));
    expression->options = options;
    return expression;
  }
};

TEST_F(RegexRecordTest, ACompiledExpressionIsKeptAsAPatternRecordOfTheRun) {
  RegexOperand* expression = operand("(a)-(b)+", 1);
  ASSERT_EQ(vhckregx(expression), 1);
  auto* record = static_cast<vhregex*>(expression->compiled);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->groupCount, 2);
  EXPECT_EQ(record->utf8, 1);
  EXPECT_NE(record->compiled, nullptr);
  // Three 32-bit words for the whole match and for each of the two groups: 3 * 3 * 4 = 36 bytes.
  EXPECT_EQ(record->matchVectorSize, static_cast<int32_t>(3 * 3 * sizeof(int32_t)));
  // Checked again, the kept record serves.
  EXPECT_EQ(vhckregx(expression), 1);
  // The same address shows that the second check did not compile the pattern anew.
  EXPECT_EQ(expression->compiled, record);
}

TEST_F(RegexRecordTest, MatchingByCharacterRefusesBytesThatAreNoUtf8) {
  // A lone 0xE9 byte is a character of its own when matching by byte, no UTF-8 text otherwise.
  RegexOperand* byByte = operand("caf\xE9", 0);
  EXPECT_EQ(vhckregx(byByte), 1);
  EXPECT_EQ(static_cast<vhregex*>(byByte->compiled)->utf8, 0);
  TaskTextLine* at = line("/CONDITION C L MT \"caf\xE9\"");
  RegexOperand* byCharacter = operand("caf\xE9", 1);
  byCharacter->location = TextPosition{at, 19};
  EXPECT_EQ(vhckregx(byCharacter), 0);
  // A refused pattern leaves no record behind, so the result must be tested before compiled is
  // used.
  EXPECT_EQ(byCharacter->compiled, nullptr);
  EXPECT_EQ(messages(), (Messages{969}));
}

}  // namespace
