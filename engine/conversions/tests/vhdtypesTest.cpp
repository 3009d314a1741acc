// Engine data types: classes, names, target lengths and the zero fill after a failed conversion.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/vhsrctyp.h"

// Checks the tables and rules about the engine's data type codes: the class of a code, its display
// name, the target length that a conversion needs, and the zero written after a failed conversion.
// The tests are tables of codes with their expected results. Codes that a function cannot handle
// end the process with an internal error, which the death tests match by its text.
TEST(EngineDataTypes, ClassOfEveryCode) {
  for (int32_t code = 0; code <= 22; ++code) {
    // Class 1 is the common answer. Only the codes 0, 12, 15, 19, 20 and 21 depart from it.
    int expected = 1;
    if (code == 0) expected = 0;
    if (code == 15) expected = 2;
    if (code == 19) expected = 3;
    if (code == 12 || code == 20) expected = 4;
    if (code == 21) expected = 5;
    EXPECT_EQ(vhdtclas(code), expected) << code;
  }
  // 23 is the first code past the last valid one. The backslashes make the parentheses literal in
  // the pattern.
  EXPECT_DEATH(vhdtclas(23), "\\(1 in VHDTCLAS\\)");
}

TEST(EngineDataTypes, NamesTableSharesTextsAndHoldsTheVariants) {
  // The comparison is by characters, so it asks for equal names and not for one shared pointer.
  EXPECT_STREQ(kEngineTypeNames[7], kEngineTypeNames[5]);
  EXPECT_STREQ(kEngineTypeNames[18], kEngineTypeNames[3]);
  EXPECT_STREQ(kEngineTypeNames[10], kEngineTypeNames[11]);
  EXPECT_STREQ(kEngineTypeNames[22], "scientific notation");
  EXPECT_STREQ(kEngineTypeNames[kTypeNameUnsignedPacked], "unsigned COMP-3");
  EXPECT_STREQ(kEngineTypeNames[kTypeNameLeadingAltzoned], "leading embedded sign altzoned");
  EXPECT_STREQ(kEngineTypeNames[kTypeNameTrailingAltzoned], "trailing embedded sign altzoned");
}

using EngineDataTypeNames = DefinitionsTest;

TEST_F(EngineDataTypeNames, UnsignedPackedIsShownAsUnsignedComp3) {
  const int32_t unsignedRecord[4] = {0, 0, 0, 0};
  const char* name = nullptr;
  int32_t length = 0;
  vh_data_type_name(6, unsignedRecord, &name, &length);
  EXPECT_EQ(std::string(name, static_cast<size_t>(length)), "unsigned COMP-3");
}

using TargetLengths = DefinitionsTest;

TEST_F(TargetLengths, NeededLengthByTargetCode) {
  struct Case {
    int32_t sourceCode, sourceLength, scale, targetCode, expected;
  } cases[] = {
      {1, 5, 0, 2, 6},   {2, 6, 0, 3, 5},   {1, 5, 0, 6, 3},   {1, 9, 0, 8, 4},
      {1, 10, 0, 8, 4},  {1, 11, 0, 8, 8},  {8, 4, 2, 8, 8},   {1, 5, 2, 1, 7},
      {2, 5, 0, 4, 5},   {1, 5, 0, 3, 5},   {3, 4, 0, 18, 4},  {2, 6, 0, 6, 3},
      {6, 3, 0, 2, 6},   {9, 2, 0, 9, 2},   {8, 1, 0, 9, 2},   {1, 2, 0, 9, 2},
      {1, 5, 0, 11, 8},  {1, 5, -2, 10, 4}, {1, 5, 0, 17, 4},  {1, 5, 0, 22, 24},
      {1, 5, 2, 16, 7},  {8, 4, 0, 16, 11},
  };
  // The length follows from the digits of the source. Five digits need six bytes for code 2, with
  // its separate sign, and (5 + 2) / 2 = 3 bytes packed. Ten digits still take a four-byte
  // integer, eleven take eight. A positive scale adds digits, so five digits with scale 2 need
  // seven.
  for (const Case& c : cases) {
    EXPECT_EQ(vhscllen(c.sourceCode, c.sourceLength, c.scale, c.targetCode), c.expected)
        << c.sourceCode << "/" << c.sourceLength << " scale " << c.scale << " -> "
        << c.targetCode;
  }
}

TEST_F(TargetLengths, EditedTargetWithNegativeScale) {
  // Two digits and three fractional places: a leading zero, the point and three digits.
  const int32_t point = vhlocale_conventions()->decimalPointLength;
  // The digits 12 with three places read 0.012: one zero before the point and three digits after
  // it.
  EXPECT_EQ(vhscllen(1, 2, -3, 16), point + 4);
  // Five digits and two fractional places: the point and the five digits.
  EXPECT_EQ(vhscllen(1, 5, -2, 16), point + 5);
}

TEST_F(TargetLengths, InvalidRequestsAreInternalErrors) {
  // A negative scale is refused for code 2, although the floating-point and edited targets above
  // accept it.
  EXPECT_DEATH(vhscllen(1, 5, -1, 2), "\\(1 in VHSCLLEN\\)");
  for (int32_t target : {0, 12, 13, 14, 15, 19, 20}) {
    EXPECT_DEATH(vhscllen(1, 5, 0, target), "\\(3 in VHSCLLEN\\)") << target;
  }
}

using ZeroFill = DefinitionsTest;

TEST_F(ZeroFill, WritesTheZeroOfEveryFilledCode) {
  struct Case {
    int32_t code, length;
    std::string expected;
  } cases[] = {
      {1, 3, "000"},   {2, 4, "+000"},  {3, 3, "{00"},       {4, 4, "000+"},
      {5, 3, "00{"},   {7, 3, "000"},   {18, 3, "000"},      {16, 4, "0000"},
      {6, 2, std::string("\x00\x0c", 2)},
      {8, 4, std::string(4, '\0')},     {9, 8, std::string(8, '\0')},
      {9, 2, std::string(2, '\0')},     {8, 8, std::string(8, '\0')},
  };
  for (const Case& c : cases) {
    char target[16];
    // The fill with x makes a byte that the routine failed to write stand out in the comparison.
    std::memset(target, 'x', sizeof target);
    ConversionStatus status{0, -1, -1};
    // The source "?" is no number, yet 42 is expected: the code tells that the zero was written
    // and not how the failed conversion ended. Each zero has the target's own form, such as "{00"
    // for code 3 and the bytes 00 0C for packed.
    EXPECT_EQ(vhdterrh("?", 1, target, c.length, c.code, &status), 42) << c.code;
    EXPECT_EQ(std::string(target, static_cast<size_t>(c.length)), c.expected) << c.code;
  }
}

TEST_F(ZeroFill, FloatingPointTargetsHoldPositiveZero) {
  // Both start at -1, so a target left untouched fails. The sign bit is checked separately because
  // minus zero also equals 0.0.
  float single = -1.0f;
  double value = -1.0;
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vhdterrh("?", 1, &single, 4, 10, &status), 42);
  EXPECT_EQ(vhdterrh("?", 1, &value, 8, 11, &status), 42);
  EXPECT_EQ(single, 0.0f);
  EXPECT_FALSE(std::signbit(single));
  EXPECT_EQ(value, 0.0);
  EXPECT_FALSE(std::signbit(value));
}

TEST_F(ZeroFill, ACodeWithoutRoutineIsAnInternalError) {
  char target[4];
  // Code 0 has no zero to write here, so the call stops the process instead of returning with an
  // unfilled target.
  EXPECT_DEATH(vhdterrh("?", 1, target, 4, 0, nullptr), "\\(1 in vhdterrh\\)");
}
