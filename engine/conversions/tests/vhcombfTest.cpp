// The combined type of a conditional value's two values, and the field attribute services it
// leans on.
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcombf.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/conversions/vhopcls.h"

namespace {

// Checks how the types, lengths, scales, digit counts and encodings of two values merge into one
// result. The fixture's helpers build an input record and a result record that starts as type 12;
// the vhcombf tests pass in two inputs and read the result back. The pair table calls the type
// rule directly, and the last test covers the encoding rule. Here 42 goes with a usable combined
// type and 115 with a refused pair.
class CombinedTypeTest : public DefinitionsTest {
 protected:
  // Initialises the whole record first, so members that a case does not set hold what
  // vh_init_field_attributes gives them.
  static ValueAttributes value(uint32_t type, int32_t length, int32_t scale = -1) {
    ValueAttributes a;
    vh_init_field_attributes(&a);
    a.dataType = type;
    a.length = length;
    a.decimals = scale;
    return a;
  }
  static CombinedAttributes unknown() { return CombinedAttributes{12, nullptr, 0, 0, 0, 0, 0}; }
};

TEST_F(CombinedTypeTest, ResultTypesOfThePairs) {
  struct Case {
    int32_t a, b, type, status;
  } cases[] = {
      {0, 20, 0, 42},   {0, 8, 12, 115}, {6, 8, 6, 42},    {8, 10, 10, 42},  {10, 11, 11, 42},
      {22, 6, 22, 42},  {8, 22, 22, 42}, {9, 14, 8, 42},   {19, 20, 19, 42}, {19, 0, 12, 115},
      {16, 17, 12, 115},  // combinable by its table but without a result type: refused
      {15, 17, 12, 115}, {17, 22, 12, 115},
  };
  for (const auto& c : cases) {
    // Starts at -1, so a refused pair passes only if the call itself writes 12.
    int32_t type = -1;
    void* information = nullptr;
    EXPECT_EQ(vh_combine_types(c.a, nullptr, c.b, nullptr, &type, &information), c.status)
        << c.a << "," << c.b;
    EXPECT_EQ(type, c.type) << c.a << "," << c.b;
    // Each row calls vh_combine_types in one order; this covers the swapped order.
    EXPECT_EQ(vh_combined_type(c.a, c.b), vh_combined_type(c.b, c.a));
  }
}

TEST_F(CombinedTypeTest, LengthsScalesAndUnsupportedScaledIntegers) {
  ValueAttributes packed = value(6, 4, 2);
  ValueAttributes integer = value(8, 4, 0);
  CombinedAttributes r = unknown();
  EXPECT_EQ(vhcombf(&packed, &integer, &r, 1, nullptr), 42);
  EXPECT_EQ(r.dataType, 6);
  EXPECT_EQ(r.scale, 0);
  EXPECT_GT(r.length, 0);

  ValueAttributes a = value(8, 8, 2);  // scales 2 and 0: the result keeps the smaller
  ValueAttributes b = value(8, 4, 0);
  r = unknown();
  EXPECT_EQ(vhcombf(&a, &b, &r, 1, nullptr), 42);
  EXPECT_EQ(r.dataType, 8);
  EXPECT_EQ(r.scale, 0);
  EXPECT_EQ(r.length, 8);
  EXPECT_EQ(r.integerDigits, -1);

  ValueAttributes text = value(0, 5);
  ValueAttributes none = value(20, 0);
  r = unknown();
  EXPECT_EQ(vhcombf(&text, &none, &r, 1, nullptr), 42);
  EXPECT_EQ(r.dataType, 0);
  EXPECT_EQ(r.length, 5);
  ValueAttributes longer = value(0, 7);
  r = unknown();
  // Passing this pointer makes the lengths add up, 5 + 7 = 12, although the value behind it is 0.
  const int32_t sum = 0;
  EXPECT_EQ(vhcombf(&text, &longer, &r, 1, &sum), 42);
  EXPECT_EQ(r.length, 12);
  r = unknown();
  EXPECT_EQ(vhcombf(&text, &integer, &r, 1, nullptr), 115);
}

TEST_F(CombinedTypeTest, EditedDigitsOfTheChoice) {
  // digits of the first and second value (-1: none given), and the choice's digits.
  struct Case {
    uint32_t aType;
    int32_t aDigits;
    uint32_t bType;
    int32_t bDigits;
    int32_t digits;
  } cases[] = {
      {16, 3, 16, 5, 5},
      {16, 3, 8, 1, 3},
      {16, -1, 8, 1, -1},  // an edited field without digits and the constant 0
      {8, 1, 16, -1, -1},
      {16, 4, 20, -1, 4},  // a null value counts for nothing
  };
  for (const auto& c : cases) {
    ValueAttributes a = value(c.aType, c.aType == 20 ? 0 : 4);
    ValueAttributes b = value(c.bType, c.bType == 20 ? 0 : 4);
    a.digits = c.aDigits;
    b.digits = c.bDigits;
    CombinedAttributes r = unknown();
    ASSERT_EQ(vhcombf(&a, &b, &r, 1, nullptr), 42) << c.aDigits << "," << c.bDigits;
    EXPECT_EQ(r.dataType, 16);
    // The larger count wins, 3 and 5 giving 5, but a -1 on a type 16 value makes the result -1
    // whichever side it stands on.
    EXPECT_EQ(r.integerDigits, c.digits) << c.aDigits << "," << c.bDigits;
  }
}

TEST_F(CombinedTypeTest, EncodingsCombineByTheirTable) {
  FieldEncodingDescriptor utf8{}, ascii{}, defaultCode{};
  utf8.code = 13;
  ascii.code = 1;
  defaultCode.code = 0;
  auto* r = static_cast<FieldEncodingDescriptor*>(vhcombfg(0, &utf8, &ascii));
  EXPECT_EQ(r->code, 13);
  r = static_cast<FieldEncodingDescriptor*>(vhcombfg(0, &ascii, &defaultCode));
  // The higher code does not simply win: 13 beats 1 above, yet 0 beats 1 here.
  EXPECT_EQ(r->code, 0);
  EXPECT_EQ(vhgtngdt(1), 2);
  EXPECT_EQ(vhgtngdt(9), 8);
  EXPECT_EQ(vhgtngdt(13), 14);
  // Code 0 ends the process with the routine's name in the message; the death test runs it in a
  // child process.
  EXPECT_DEATH(vhgtngdt(0), "vhgtngdt");
}

}  // namespace
