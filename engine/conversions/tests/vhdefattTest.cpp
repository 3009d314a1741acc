// Default attributes of values by the kind of their edit format.
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhdefatt.h"

namespace {

// Checks how a value gets its default type, length and length mode when its edit format decides
// them. Two small helpers are tested alone first, one for the length mode and one for the type,
// and then vhdefatt, which updates the caller's type, information, length, mode and detail in
// place. Variables are reused between its calls, so each step resets the ones whose change it
// wants to see.
TEST(DefaultLengthMode, ModesByKnownLengthAndDetail) {
  struct Case {
    int32_t mode, detail, known, modeAfter, lengthAfter;
  } cases[] = {
      {1, 0, 12, 1, 12}, {2, 0, 12, 1, 12}, {1, 0, 0, 2, 0}, {2, 0, 0, 2, 0},
      {3, 1, 5, 3, 99},  {3, 0, 5, 4, 99},  {4, 1, 5, 4, 99},
  };
  // Modes 1 and 2 depend on the known length: 12 gives mode 1 and that length, 0 gives mode 2 and
  // length 0. Modes 3 and 4 follow the detail flag and leave the length alone, which the untouched
  // 99 proves.
  for (const auto& c : cases) {
    int32_t mode = c.mode;
    int32_t length = 99;
    vh_default_length_mode(&mode, c.detail, c.known, &length);
    EXPECT_EQ(mode, c.modeAfter) << c.mode << " " << c.known;
    EXPECT_EQ(length, c.lengthAfter) << c.mode << " " << c.known;
  }
}

TEST(DefaultTypeForKind, DigitTextsOfNumbersAreEditedNumeric) {
  struct Case {
    int32_t type;
    int nonDigit;
    int32_t requested;
    int32_t expected;
  } cases[] = {{8, 0, 12, 16}, {8, 1, 12, 0}, {0, 0, 12, 0}, {8, 0, 9, 9}};
  // Type 8 becomes the edited type 16 only when the text has digits alone and 12 is requested. A
  // nondigit turns it into 0, and a request of 9 is taken as it is.
  for (const auto& c : cases) {
    int32_t type = c.type;
    // Supplies a non-null pointer, so that the reset of the information to null can be seen.
    int marker = 0;
    void* information = &marker;
    vh_default_type_for_kind(&type, &information, 0, c.nonDigit, c.requested, nullptr);
    EXPECT_EQ(type, c.expected) << c.type << " " << c.nonDigit;
    EXPECT_EQ(information, nullptr);
  }
}

class DefaultAttributeTest : public DefinitionsTest {};

TEST_F(DefaultAttributeTest, EditFunctionsAndMasksDecideTypeAndLength) {
  EditFormatAttributes lengths{1, 1, nullptr, nullptr, -1, 0, 0, 0};
  int32_t type = 2, length = 9, mode = 1, detail = 1;
  void* information = nullptr;
  vhdefatt(&lengths, 12, nullptr, 0, &type, &information, &length, &mode, &detail);
  EXPECT_EQ(type, 16);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(detail, 0);

  // The chain is built from its end because a node points to its successor. One sign position and
  // five digits give the length 1 + 5 = 6.
  MaskNode digits{2, 5, 0, nullptr, nullptr};
  MaskNode sign{5, 1, 0, nullptr, &digits};
  MaskHolder mask{1, -1, &sign};
  EditFormatAttributes numeric{3, 0, &mask, nullptr, -1, 0, 0, 0};
  type = 8;
  mode = 2;
  vhdefatt(&numeric, 12, nullptr, 0, &type, &information, &length, &mode, &detail);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(numeric.storedLength, 6);  // kept for the next value

  // The length 7 is already stored in this format, so it is used without a mask to count.
  EditFormatAttributes texts{5, 0, nullptr, nullptr, 7, 0, 0, 0};
  type = 9;
  mode = 2;
  vhdefatt(&texts, 12, nullptr, 0, &type, &information, &length, &mode, &detail);
  EXPECT_EQ(type, 16);
  EXPECT_EQ(length, 7);
  EXPECT_EQ(mode, 1);
}

TEST(FieldLengthKind2, LayoutFieldsCountEight) {
  FieldDefinition layout{};
  // The length member stays zero here, so the 8 can only come from the kind.
  layout.kind = 2;
  EXPECT_EQ(vh_field_length_kind2(&layout), 8);
  FieldDefinition value{};
  value.kind = 3;
  value.value.length = 13;
  EXPECT_EQ(vh_field_length_kind2(&value), 13);
}

}  // namespace
