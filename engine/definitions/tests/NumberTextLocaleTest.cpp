// Task-text numbers and folded constants under a caller that switched to a locale with a
// decimal comma after the library was loaded: the period stays the decimal point.
#include <clocale>
#include <string>

#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhckltos.h"
#include "engine/conversions/vhengutl.h"
#include "engine/definitions/vhprepop.h"
#include "engine/definitions/vhscinum.h"
#include "engine/conversions/vhvalsvc2.h"

namespace {

// Switches the process to a German locale for the length of a test and checks that number parsing
// and number writing still use a period. SetUp keeps the name of the current locale before it
// switches, and TearDown puts it back so that later tests run under the locale they expect. Where
// de_DE.UTF-8 is not installed the test is skipped.
class GermanCallerLocale : public DefinitionsTest {
 protected:
  void SetUp() override {
    DefinitionsTest::SetUp();
    // The name is copied into a string because a later setlocale call may overwrite the buffer it
    // returns.
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8";
    switched_ = true;
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp; the flag then leaves the locale alone, as the
    // failed switch did not change it.
    if (switched_) std::setlocale(LC_ALL, saved_.c_str());
    DefinitionsTest::TearDown();
  }

 private:
  std::string saved_;
  bool switched_ = false;
};

// The decimals are passed in, not counted from the text, so a caller must keep them in step:
// "2.75" goes with 2. The constant points at the caller's characters, which must outlive it.
ValueAttributes decimalText(const char* t, int32_t decimals) {
  ValueAttributes a{};
  a.constant.constantKind = 16;
  a.constant.pointer = t;
  a.constant.textLength = static_cast<int32_t>(std::string(t).size());
  a.constant.sign = 1;
  a.constant.constantDecimals = decimals;
  a.isConstant = 1;
  return a;
}

TEST_F(GermanCallerLocale, TaskNumbersReadThePeriodAsDecimalPoint) {
  // Starts at 1 so that the check for 0 proves the call cleared it.
  int32_t error = 1;
  EXPECT_EQ(vh_text_to_double("12.5", 4, &error), 12.5);
  EXPECT_EQ(error, 0);
  double value = 0;
  int used = 0;
  ASSERT_EQ(vh_parse_scientific("1.5E2", 5, &value, &used, 0), 1);
  EXPECT_EQ(value, 150.0);
  EXPECT_EQ(used, 5);
  const ValueAttributes constant = decimalText("2.75", 2);
  ASSERT_EQ(vh_constant_to_double(&constant.constant, &value), 1);
  EXPECT_EQ(value, 2.75);
}

TEST_F(GermanCallerLocale, WrittenConstantsKeepThePeriod) {
  char* text = nullptr;
  int32_t length = 0;
  vh_double_to_e_text(&text, &length, 2.5);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "2.500000000000000E+00");
  ValueAttributes l = decimalText("1.25", 2);
  ValueAttributes r = decimalText("0.5", 1);
  ValueAttributes result{};
  // Operation 2 yields the product here: 1.25 * 0.5 = 0.625, whose 3 decimals are the operands' 2
  // + 1.
  ASSERT_EQ(vh_fold_constant_arithmetic(2, &l, &r, &result), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(result.constant.pointer),
                        static_cast<size_t>(result.constant.textLength)),
            "0.625");
  EXPECT_EQ(result.decimals, 3);
}

}  // namespace
