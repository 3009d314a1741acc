// The comparison routine chosen by data type, length and comparison kind, tried on real values.
#include "engine/conversions/vhcmfpt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/Generic/Utilities/RegularExpression.h"
#include "engine/conversions/vhdtypes.h"

namespace TALVANE_UNITY_ID {

// Copies a value's bytes in the machine's own order, which is the form the comparison routines
// read numbers in.
template <typename T>
std::vector<unsigned char> bytesOf(T value) {
  std::vector<unsigned char> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

TEST(CompareRoutineChoice, EachTypeIsOrderedByItsOwnValue) {
  // Kind 0 answers -1, 0 or 1 by order. Kinds 9 and 10 answer 1 when the second value occurs in
  // the first and 0 otherwise. Kind 10 is not inverted: "a" is missing from "xy" and the result is
  // 0, so the caller has to do the negation.
  struct Case {
    const char* what;
    int32_t type;
    int32_t kind;
    // In the packed rows the last half-byte is the sign: 5D is -5, 3C is +3 and 01 2C is +12.
    // Compared as bytes, 5D would be the greater one.
    std::vector<unsigned char> a;
    std::vector<unsigned char> b;
    int expected;
  } cases[] = {
      // Byte order would answer the other way round for the numbers below.
      {"signed -1 < 1", kTypeSignedInteger, 0, bytesOf<int32_t>(-1), bytesOf<int32_t>(1), -1},
      {"unsigned 0xFFFFFFFF > 1", kTypeUnsignedInteger, 0, bytesOf<uint32_t>(0xFFFFFFFFu),
       bytesOf<uint32_t>(1), 1},
      {"float -2 < 1", kTypeFloat, 0, bytesOf<float>(-2.0f), bytesOf<float>(1.0f), -1},
      {"double 1e300 > -1", kTypeDouble, 0, bytesOf<double>(1e300), bytesOf<double>(-1.0), 1},
      {"packed -5 < +3", kTypePacked, 0, {0x5D}, {0x3C}, -1},
      {"packed +12 = +12", kTypePacked, 0, {0x01, 0x2C}, {0x01, 0x2C}, 0},
      {"characters", kTypeCharacter, 0, {'a', 'b'}, {'a', 'c'}, -1},
      {"datetime as bytes", kTypeDatetime, 0, {'2', '0'}, {'1', '9'}, 1},
      {"null as bytes", kTypeNull, 0, {1}, {1}, 0},
      // Exact decimal texts: sign byte (1 plus), 2-byte integer-digit count, digits.
      {"edited numeric +9 < +10", kTypeEditedNumeric, 0, {1, 0, 1, '9'}, {1, 0, 2, '1', '0'}, -1},
      {"bits", kTypeBit, 0, {0x80}, {0x40}, 1},
      {"contains", kTypeCharacter, 9, {'x', 'a', 'b', 'y'}, {'a', 'b'}, 1},
      {"not contains asks the containment too", kTypeCharacter, 10, {'x', 'y'}, {'a'}, 0},
  };
  for (const Case& c : cases) {
    const int32_t la = static_cast<int32_t>(c.a.size());
    const int32_t lb = static_cast<int32_t>(c.b.size());
    // Bit values are measured in bits, so their one-byte operands have length 8, both for the
    // choice and for the call.
    const int32_t length = c.type == kTypeBit ? 8 : la;
    ValueCompareRoutine routine = vhcmfpt(c.type, length, c.type == kTypeBit ? 8 : lb, c.kind);
    ASSERT_NE(routine, nullptr) << c.what;
    EXPECT_EQ(routine(c.a.data(), c.type == kTypeBit ? 8 : la, c.b.data(),
                      c.type == kTypeBit ? 8 : lb),
              c.expected)
        << c.what;
  }
}

// For kinds 11 and 12 the second operand is the compiled expression itself, passed with length 0,
// not a text. Both kinds answer 1 on a match, so here too a negated comparison is left to the
// caller.
TEST(CompareRoutineChoice, PatternKindsMatchTheCompiledExpression) {
  RegularExpression digits("^[0-9]+$", 0);
  for (int32_t type : {kTypeCharacter, kTypeDatetime, kTypeEditedNumeric}) {
    for (int32_t kind : {11, 12}) {
      ValueCompareRoutine routine = vhcmfpt(type, 4, 4, kind);
      EXPECT_EQ(routine("2024", 4, &digits, 0), 1) << type;
      EXPECT_EQ(routine("20x4", 4, &digits, 0), 0) << type;
    }
  }
}

TEST(CompareRoutineChoice, TheLongerLengthChoosesTheFloatingForm) {
  // A 4-byte value against an 8-byte one takes the 8-byte form, which has no arithmetic here.
  ValueCompareRoutine eight = vhcmfpt(kTypeFloat, 4, 8, 0);
  const double x = 1.0;
  // EXPECT_DEATH runs the call in a child process and matches its error output, so the test itself
  // goes on to the next line.
  EXPECT_DEATH(eight(&x, 8, &x, 8), "VHCMPGF");
  EXPECT_DEATH(vhcmfpt(kTypeAlternateFloat, 8, 8, 0)(&x, 8, &x, 8), "VHCMPTF");
}

// Here the choice itself stops, before there is a routine to call. The number in front of VHCMFPT
// tells the causes apart: 1 for a type without a comparison, 4 and 5 for a length that the float
// or the alternate float type does not have.
TEST(CompareRoutineChoice, TypesWithoutAComparisonStop) {
  EXPECT_DEATH(vhcmfpt(kTypeUnsignedDecimal, 4, 4, 0), "1 in VHCMFPT");
  EXPECT_DEATH(vhcmfpt(kTypeUndefined, 4, 4, 0), "1 in VHCMFPT");
  // The longer length, 6, is no float size.
  EXPECT_DEATH(vhcmfpt(kTypeFloat, 6, 2, 0), "4 in VHCMFPT");
  EXPECT_DEATH(vhcmfpt(kTypeAlternateFloat, 16, 4, 0), "5 in VHCMFPT");
}

}  // namespace TALVANE_UNITY_ID
