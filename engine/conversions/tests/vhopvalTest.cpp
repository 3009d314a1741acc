// Operand values of comparisons, figurative constants expanded to a length and literal
// conversion records.
#include <string>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/ValueSetupFixture.h"
#include "engine/conversions/vhopval.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/RecordInstance.h"

namespace {

// Checks how comparison operands are prepared: constants that stand for a repeated character or
// literal, the flag of a literal conversion, and constants converted to the type of the
// comparison. Operand values are built and evaluated inside inCall(), which returns the error
// number.
TEST(FigurativeConstants, ExpandToALength) {
  const unsigned char ab[2] = {'A', 'B'};
  // Two bytes repeated to length 5 give ABABA; the last repetition is cut in the middle.
  FigurativeConstant literal{6, ab, 2, 1, 0};
  vhexpfig(&literal, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(literal.bytes), 5), "ABABA");
  EXPECT_EQ(literal.length, 5);
  EXPECT_EQ(literal.expanded, 1);
  struct Case {
    int32_t kind;
    unsigned char byte;
  } cases[] = {{0, '0'}, {1, ' '}, {2, 0xFF}, {3, 0x00}, {4, '"'}, {5, 0x00}};
  for (const auto& c : cases) {
    FigurativeConstant f{c.kind, nullptr, 0, 1, 0};
    vhexpfig(&f, 10);
    EXPECT_EQ(f.kind, 9);
    EXPECT_EQ(f.length, 1);
    // A single character is not written out ten times: one byte is kept with a repeat count of 10,
    // and the kind changes to 9.
    EXPECT_EQ(f.repeatCount, 10);
    EXPECT_EQ(f.bytes[0], c.byte) << c.kind;
  }
}

TEST(LiteralConversions, AreConvertedAgainAfterTheFlagIsCleared) {
  LiteralConversionRecord record{3, 1};
  vhLiteralConversion(&record);
  EXPECT_EQ(record.converted, 0);
}

class OperandValueTest : public ValueSetupTest {
 protected:
  // The record instance stays empty because the nodes evaluated here are constants.
  std::string eval(ProcessingDescriptor* node) {
    RecordInstance instance{};
    ValueEvaluationState state{};
    state.conversionFlag = 1;
    const unsigned char* value = nullptr;
    int32_t bit = 0, length = 0, valueState = 0;
    ValueResultFormat format{};
    vhrvfld(node, &instance, &state, &value, &bit, &length, &format, &valueState);
    return value != nullptr ? std::string(reinterpret_cast<const char*>(value),
                                          static_cast<size_t>(length))
                            : "";
  }
};

TEST_F(OperandValueTest, AConstantIsTakenInTheComparisonType) {
  ProcessingDescriptor* node = nullptr;
  // The outputs start at -1, so a value that was never set cannot pass for 0 or 1.
  int32_t changed = -1, flag = -1, length = -1;
  ASSERT_EQ(inCall([&] {
              // The integer 256 asked for as type 1 in length 6 becomes 000256, and changed
              // reports the conversion.
              node = vh_make_operand_value(&context_, integer(256), 1, nullptr, 6, 0, &changed,
                                           &flag, &length);
            }),
            0);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(changed, 1);
  std::string shown;
  ASSERT_EQ(inCall([&] { shown = eval(node); }), 0);
  EXPECT_EQ(shown, "000256");
  // A text constant already in the comparison's encoding stays as it is.
  ASSERT_EQ(inCall([&] {
              node = vh_make_operand_value(&context_, text("abc"), 0, nullptr, 3, 0, &changed,
                                           &flag, &length);
            }),
            0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(node->kind, kDescConstant);
}

}  // namespace
