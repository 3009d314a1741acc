// Tests of constant fit and of the combination of two values' attributes.
#include "engine/definitions/tests/FieldChecksFixture.h"
#include "engine/definitions/vhckltos.h"

namespace {

// Checks which message numbers and attributes come out when constants are fitted to fields and two
// values are combined. The two builders make zero-initialised constants with just the parts a
// check needs, and the tests pass them alone or inside a ValueAttributes. Digits and decimals are
// stated by the caller, not counted from the value, so a row has to keep them in step with its
// text or number. The text builder keeps the caller's pointer, so the text must outlive the
// constant.
class ConstantFitTest : public FieldChecksTest {
 protected:
  static ConstantAttributes textConstant(const char* text, int32_t digits, int32_t decimals) {
    ConstantAttributes constant{};
    constant.constantKind = 16;
    constant.pointer = text;
    constant.textLength = static_cast<int32_t>(std::strlen(text));
    constant.constantDigits = digits;
    constant.constantDecimals = decimals;
    constant.sign = 1;
    return constant;
  }
  static ConstantAttributes integerConstant(int32_t value, int32_t digits) {
    ConstantAttributes constant{};
    constant.constantKind = 8;
    constant.integer = value;
    constant.constantDigits = digits;
    constant.constantDecimals = 0;
    constant.sign = 1;
    return constant;
  }
};

TEST_F(ConstantFitTest, ConstantsAgainstFields) {
  struct Case {
    const char* what;
    ConstantAttributes constant;
    int32_t type, length, digits, decimals;
    // The expected return value: 1 in the rows that expect a message, 0 in the rows that expect
    // none.
    int fits;
    Messages expected;
  } cases[] = {
      {"three decimals into zoned decimal", textConstant("1.234", 4, 3), 7, 8, -1, -1, 1, {563}},
      {"three decimals into edited numeric", textConstant("1.234", 4, 3), 16, 8, -1, -1, 0, {}},
      {"ten characters into eight edited", textConstant("1234567.89", 9, 2), 16, 8, -1, -1, 1,
       {37}},
      {"six digits into precision 5", textConstant("1234.56", 6, 2), 16, 12, 5, 2, 1, {558}},
      {"300 into one unsigned byte", integerConstant(300, 3), 9, 1, -1, -1, 1, {37}},
      {"255 into one unsigned byte", integerConstant(255, 3), 9, 1, -1, -1, 0, {}},
      {"12345 into packed 3", integerConstant(12345, 5), 6, 3, -1, -1, 0, {}},
      {"123456 into packed 3", integerConstant(123456, 6), 6, 3, -1, -1, 1, {37}},
  };
  // A byte holds 0 to 255, so 300 is refused and 255 passes. Three packed bytes have six half
  // bytes, one of them the sign, so five digits fit and six do not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vh_check_constant_fit(&c.constant, nullptr, c.type, nullptr, c.length, c.digits,
                                    c.decimals),
              c.fits);
    EXPECT_EQ(messages(), c.expected);
  }
}

// Equal counts keep occurrence 3 with the count; 3 against 2 without concatenation gives
// occurrence 4. Concatenated, the last repetition of one meets the first of the other: 3 + 2 - 1 =
// 4.
TEST_F(ConstantFitTest, RepeatedValuesOfAChoice) {
  ValueAttributes three = fresh();
  three.valid = 1;
  three.dataType = 0;
  three.occurrence = 3;
  three.occurrenceCount = 3;
  ValueAttributes two = three;
  two.occurrenceCount = 2;
  ValueAttributes result = fresh();
  vh_combine_value_types(&three, &two, &result, -1, nullptr);
  EXPECT_EQ(result.valid, 1u);
  EXPECT_EQ(result.occurrence, 4u);
  vh_combine_value_types(&three, &three, &result, -1, nullptr);
  EXPECT_EQ(result.occurrence, 3u);
  EXPECT_EQ(result.occurrenceCount, 3);
  // Concatenated, the repetitions of two texts run on.
  vh_combine_value_types(&three, &two, &result, 0, nullptr);
  EXPECT_EQ(result.occurrence, 3u);
  EXPECT_EQ(result.occurrenceCount, 4);
}

// The magnitude decides, not the signed value: 12 with sign -1 wins over 5, and its sign and digit
// count come along with it.
TEST_F(ConstantFitTest, TheLargerConstantOfACombination) {
  ValueAttributes small = fresh();
  small.valid = 1;
  small.dataType = 13;
  small.length = 4;
  small.constant = integerConstant(5, 1);
  ValueAttributes large = small;
  large.constant = integerConstant(12, 2);
  large.constant.sign = -1;
  ValueAttributes result = fresh();
  vh_combine_constant_ranges(&small, &large, &result);
  EXPECT_EQ(result.constant.integer, 12);
  EXPECT_EQ(result.constant.sign, -1);
  EXPECT_EQ(result.constant.constantDigits, 2);
  EXPECT_EQ(result.isConstant, 0u);
}

TEST_F(ConstantFitTest, TheRecordNumberIsRefusedButTheValueStaysValid) {
  ValueAttributes value = fresh();
  value.valid = 1;
  value.usage = 1;
  vh_reject_record_number(&value, nullptr);
  // The refusal clears the usage and reports 967, but leaves the value valid.
  EXPECT_EQ(value.valid, 1u);
  EXPECT_EQ(value.usage, 0u);
  EXPECT_EQ(messages(), (Messages{967}));
}

}  // namespace
