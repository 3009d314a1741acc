// The COBOL usage, length and alignment rules of the copybook reader.
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcobol.h"

namespace {

// Adds nothing to its base; the separate name groups these tests into a suite of their own.
class CobolRulesTest : public DefinitionsTest {};

// Minimal lengths follow the largest value the digits can hold. Seven digits reach 9,999,999,
// which fits three unsigned bytes (up to 16,777,215) but not three signed ones (up to 8,388,607),
// so the signed field takes four. Twelve signed digits exceed the 549,755,813,887 of five bytes
// and take six. Type 8 is the signed and 9 the unsigned integer.
TEST_F(CobolRulesTest, BinaryLengthsByDigits) {
  const CopybookSettings standard{0, 0, 0};
  const CopybookSettings minimal{0, 1, 0};
  const CopybookSettings minimalByOption{0, 1, 1};  // dialect 1 with its option: standard
  struct Case {
    const CopybookSettings* settings;
    int32_t digits;
    int unsignedFlag;
    int32_t bytes, type;
  } cases[] = {
      {&standard, 7, 0, 4, 8},  {&minimal, 7, 0, 4, 8},  {&minimal, 7, 1, 3, 9},
      {&standard, 0, 0, 0, 8},  {&minimal, 0, 0, 8, 8},  {&minimal, 0, 1, 8, 9},
      {&standard, 18, 0, 8, 8}, {&standard, 4, 1, 2, 9}, {&minimalByOption, 7, 1, 4, 9},
      {&minimal, 9, 1, 4, 9},   {&minimal, 12, 0, 6, 8},
  };
  for (const auto& c : cases) {
    // Starts at a value no row expects, so a type the routine left unset would show.
    int32_t type = -1;
    EXPECT_EQ(vhcdlbcb(c.settings, c.digits, c.unsignedFlag, &type), c.bytes)
        << c.settings->dialect << " " << c.digits << " " << c.unsignedFlag;
    EXPECT_EQ(type, c.type);
  }
  int32_t type = 0;
  // Eighteen digits are the most a row accepts; nineteen stop the program.
  EXPECT_DEATH(vhcdlbcb(&standard, 19, 0, &type), "VHCDLBCB");
}

TEST_F(CobolRulesTest, UsagesByDialect) {
  // The usage is both input and output: usage is the code passed in and written the code expected
  // back. Dialect 0 turns usage 3 into type 10 of length 4, while dialect 3 turns the same usage
  // into type 8 of length 2.
  struct Case {
    int32_t dialect, usage, answer, written, type, length, pictureRule;
  } cases[] = {
      {2, 4, 2, 8, 11, 8, 2},    // a length-8 float becomes a double
      {0, 4, 2, 8, 11, 8, 2},    {0, 3, 2, 8, 10, 4, 2},  {3, 3, 2, 8, 8, 2, 0},
      {0, 11, 0, 11, 12, 0, 0},  {2, 11, 0, 11, 12, 0, 0}, {3, 4, 1, 4, 12, 0, 0},
      {0, 10, 0, 10, 12, 0, 0},  {1, 10, 2, 1, 12, 0, 0},  {0, 2, 2, 1, 12, 0, 0},
      {0, 9, 2, 5, 12, 0, 0},    {1, 6, 2, 8, 8, 4, 2},
  };
  for (const auto& c : cases) {
    const CopybookSettings settings{0, c.dialect, 0};
    // The routine writes through this pointer, so each row works on its own copy.
    int32_t usage = c.usage;
    int32_t type = -1, length = -1, rule = -1;
    void* attribute = nullptr;
    EXPECT_EQ(vhcusage(&settings, &usage, 5, 0, &type, &attribute, &length, &rule), c.answer)
        << c.dialect << "/" << c.usage;
    EXPECT_EQ(usage, c.written) << c.dialect << "/" << c.usage;
    EXPECT_EQ(type, c.type) << c.dialect << "/" << c.usage;
    EXPECT_EQ(length, c.length) << c.dialect << "/" << c.usage;
    EXPECT_EQ(rule, c.pictureRule) << c.dialect << "/" << c.usage;
  }
  // A usage with a length routine: code 11 in dialect 1 of 7 signed digits, minimal: 4 bytes.
  const CopybookSettings dialect1{0, 1, 0};
  int32_t usage = 11, type = 0, length = 0, rule = 0;
  void* attribute = nullptr;
  EXPECT_EQ(vhcusage(&dialect1, &usage, 7, 0, &type, &attribute, &length, &rule), 2);
  EXPECT_EQ(type, 8);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(rule, 1);
  // Set again because the call above writes to the variable.
  usage = 13;
  EXPECT_DEATH(vhcusage(&dialect1, &usage, 7, 0, &type, &attribute, &length, &rule), "VHCUSAGE");
}

TEST_F(CobolRulesTest, AlignmentAndSignTypes) {
  const CopybookSettings d0{0, 0, 0};
  const CopybookSettings d1{0, 1, 0};
  const CopybookSettings d1Option{0, 1, 1};
  // For usage 1 the alignment grows with the third argument: 3 gives 2, 7 gives 4 and 12 gives 8,
  // while 0 gives no alignment. Dialect 1 with its option holds the 12 to an alignment of 4.
  EXPECT_EQ(vhdcalgn(&d0, 1, 3, 0), 2);
  EXPECT_EQ(vhdcalgn(&d0, 1, 7, 0), 4);
  EXPECT_EQ(vhdcalgn(&d0, 1, 12, 0), 8);
  EXPECT_EQ(vhdcalgn(&d0, 1, 0, 0), 0);
  EXPECT_EQ(vhdcalgn(&d1, 4, 5, 0), 0);
  EXPECT_EQ(vhdcalgn(&d1Option, 1, 12, 0), 4);
  EXPECT_EQ(vhdcalgn(&d1Option, 11, 6, 2), 4);
  EXPECT_EQ(vhdcalgn(&d1Option, 11, 2, 2), 2);
  EXPECT_EQ(vhdcalgn(&d0, 4, 0, 3), 8);
  // The answer depends on the dialect as well as the code: 3 becomes 18 in dialect 1 and stays 3
  // in dialect 0. Code 4 has no answer in dialect 0 and stops the program.
  EXPECT_EQ(vhdopdec(&d1, 3), 18);
  EXPECT_EQ(vhdopdec(&d1, 12), 7);
  EXPECT_EQ(vhdopdec(&d1, 5), 7);
  EXPECT_EQ(vhdopdec(&d0, 3), 3);
  EXPECT_EQ(vhdopdec(&d0, 12), 5);
  EXPECT_DEATH(vhdopdec(&d0, 4), "vhdopdec");
}

TEST_F(CobolRulesTest, NativeBinaryAttributes) {
  auto* a = static_cast<int32_t*>(vhdfbimf(1));
  ASSERT_NE(a, nullptr);  // the build machines are little-endian
  EXPECT_EQ(a[0], 1);
  // Code 7 has no attribute here, but the dialect 2 variant does supply one.
  EXPECT_EQ(vhdfbimf(7), nullptr);
  EXPECT_NE(vhdfbimf_dialect2(7), nullptr);
  EXPECT_DEATH(vhdfbimf(0), "VHDFBIMF");
}

}  // namespace

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/CheckMessages.h"

namespace {

class CopybookReaderTest : public CheckMessagesTest {};

TEST_F(CopybookReaderTest, LongPicturesOfTheLengthRoutineUsagesAreCut) {
  // The cut to 8 needs dialect 1, usage 11 or 12, picture kind 2 and a length above 8, all
  // together. Each of the last three rows breaks one of the first three conditions and keeps its
  // 10 without a message; the row of length 8 sits on the limit.
  struct Case {
    int32_t dialect, usage, kind, length;
    Messages messages;
    int32_t after;
  } cases[] = {
      {1, 11, 2, 10, {462}, 8}, {1, 12, 2, 9, {462}, 8}, {1, 11, 2, 8, {}, 8},
      {0, 11, 2, 10, {}, 10},   {1, 6, 2, 10, {}, 10},   {1, 11, 1, 10, {}, 10},
  };
  for (const auto& c : cases) {
    CopybookEntry* item = nullptr;
    vh_new_copybook_entry(&item);
    EXPECT_EQ(item->dataType, 12);
    EXPECT_EQ(item->typeWord, 8);
    item->name = "AMOUNT";
    item->nameLength = 6;
    item->usage = c.usage;
    item->pictureKind = c.kind;
    item->pictureLength = c.length;
    CopybookSettings settings{0, c.dialect, 0};
    vh_cobol_check_picture_length(&settings, item);
    // Two rows in turn expect a single 462, so messages() has to return only what came since its
    // last call.
    EXPECT_EQ(messages(), c.messages) << c.dialect << " " << c.usage;
    EXPECT_EQ(item->pictureLength, c.after);
  }
}

// A node of kind 3 joins two leaves of kind 4. vhinsop is given the root and must walk down to
// both leaves, giving each an operand that refers to the field.
TEST_F(CopybookReaderTest, LevelEightyEightConditionsCompareTheirField) {
  ConditionNode first{};
  first.nodeKind = 4;
  ConditionNode second{};
  second.nodeKind = 4;
  ConditionNode either{};
  either.nodeKind = 3;
  either.left = &first;
  either.right = &second;
  FieldDefinition field{};
  vhinsop(&field, &either);
  for (ConditionNode* n : {&first, &second}) {
    // In a leaf, left holds the operand and not a child condition, hence the cast.
    auto* operand = static_cast<ValueSpec*>(n->left);
    ASSERT_NE(operand, nullptr);
    EXPECT_EQ(static_cast<ValueNode*>(operand->node)->target, &field);
  }
  CopybookNode* link = nullptr;
  CopybookNode* value = nullptr;
  vh_new_copybook_link(&link);
  vh_new_copybook_value(&value);
  EXPECT_EQ(link->kind, 4);
  EXPECT_EQ(value->kind, 5);
  EXPECT_EQ(value->links[2], nullptr);
}

}  // namespace
