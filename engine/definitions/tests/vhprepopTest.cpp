// Pre-evaluation of constants: folding the arithmetic of two numeric constants.
#include <string>
#include <vector>

#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/tasks/vhvalset.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/definitions/vhprepop.h"

namespace TALVANE_UNITY_ID {

// Magnitude and sign are kept apart: -5 becomes integer 5 with sign -1, and 0 gets sign 1. The
// smallest int32 value must not be passed, since its negation overflows.
ValueAttributes integer(int32_t value) {
  ValueAttributes a{};
  a.constant.constantKind = 8;
  a.constant.integer = value < 0 ? -value : value;
  a.constant.sign = value < 0 ? -1 : 1;
  a.constant.constantDecimals = 0;
  a.isConstant = 1;
  return a;
}

// The pointer is stored as given, so the text must outlive the attributes; the tests pass
// literals. The decimals are not worked out from the text and have to agree with it, as 2 does
// with "1.25".
ValueAttributes text(const char* t, int32_t decimals) {
  ValueAttributes a{};
  a.constant.constantKind = 16;
  a.constant.pointer = t;
  a.constant.textLength = static_cast<int32_t>(std::string(t).size());
  a.constant.sign = 1;
  a.constant.constantDecimals = decimals;
  a.isConstant = 1;
  return a;
}

class ConstantFolding : public DefinitionsTest {};

// The rows show the operation codes: 2 gives 7 * 3 = 21, 1 gives 3 - 7 = -4 and 0 gives 999999999
// + 1. The magnitude is held without its sign, and the negative result shows as type 14 instead of
// 13.
TEST_F(ConstantFolding, IntegerResultsBecomeIntegerLiterals) {
  struct Case {
    int op;
    int32_t x;
    int32_t y;
    uint32_t type;
    int32_t magnitude;
    int32_t digits;
  };
  const std::vector<Case> cases = {
      {2, 7, 3, 13, 21, 2}, {1, 3, 7, 14, 4, 1}, {0, 999999999, 1, 13, 1000000000, 10},
  };
  for (const Case& c : cases) {
    ValueAttributes l = integer(c.x);
    ValueAttributes r = integer(c.y);
    ValueAttributes result{};
    ASSERT_EQ(vh_fold_constant_arithmetic(c.op, &l, &r, &result), 0);
    EXPECT_EQ(result.dataType, c.type);
    EXPECT_EQ(result.constant.integer, c.magnitude);
    EXPECT_EQ(result.digits, c.digits);
  }
}

TEST_F(ConstantFolding, ScaledResultsBecomeEditedNumericTexts) {
  ValueAttributes l = text("1.25", 2);
  ValueAttributes r = text("0.5", 1);
  ValueAttributes result{};
  ASSERT_EQ(vh_fold_constant_arithmetic(2, &l, &r, &result), 0);  // scale 2 + 1
  EXPECT_EQ(result.dataType, 16u);
  EXPECT_EQ(std::string(static_cast<const char*>(result.constant.pointer),
                        static_cast<size_t>(result.constant.textLength)),
            "0.625");
  EXPECT_EQ(result.decimals, 3);
  ValueAttributes untouched{};
  ValueAttributes zero = integer(0);
  // With a zero second operand, operation 3 answers 1 and leaves the result as it was, which the
  // dataType still at 0 confirms.
  EXPECT_EQ(vh_fold_constant_arithmetic(3, &l, &zero, &untouched), 1);
  EXPECT_EQ(untouched.dataType, 0u);
}

TEST_F(ConstantFolding, AnEditedNumericConstantAgainstAPackedFieldBecomesADouble) {
  // A constant's edited-numeric image is in the process locale's form, as constants are made.
  static const std::string digits = processNumberText("-12.5");
  const auto length = static_cast<int32_t>(digits.size());
  // The descriptor is given the address of the bytes in digits, which is static so that they stay
  // in place after the test body ends.
  FieldProcessingInfo* constant = vh_new_field_processing_info(
      16, length, 0, 0, nullptr,
      vh_new_value_descriptor(const_cast<char*>(digits.data()), 0, length), nullptr, nullptr,
      nullptr, nullptr);
  FieldProcessingInfo* field = vh_new_field_processing_info(
      6, 4, 0, 0, nullptr, vh_new_processing_descriptor(kDescRecordField), nullptr, nullptr,
      nullptr, nullptr);
  // vhprepop answers with the constant's own pointer when it changes nothing and with another
  // object when it converts, so comparing pointers tells the two apart.
  FieldProcessingInfo* converted = vhprepop(constant, field);
  ASSERT_NE(converted, constant);
  EXPECT_EQ(converted->dataType, 11u);
  // -12.5 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(*static_cast<double*>(converted->valueDescriptor->slot[0].pointer), -12.5);
  // Against another constant, or an edited-numeric field, nothing changes.
  EXPECT_EQ(vhprepop(constant, constant), constant);
  FieldProcessingInfo* edited = vh_new_field_processing_info(
      16, 8, 0, 0, nullptr, vh_new_processing_descriptor(kDescRecordField), nullptr, nullptr,
      nullptr, nullptr);
  EXPECT_EQ(vhprepop(constant, edited), constant);
}

}  // namespace TALVANE_UNITY_ID
