// Routine choice for conversions: classes, the class matrix, the special rows, the settings, the
// order-safety lookups, the numeric text routines and the bit copy.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhfldenc.h"

namespace {

// A code and length of each conversion class 0-16.
struct ClassExample {
  int32_t code, length;
};
// An entry's index is its class, so the order matters: the same numbers index the rows and columns
// of the class matrix. A class is not a code, and the length can decide it: code 10 is class 3
// with 8 bytes, 4 with 16 and 5 with 4.
const ClassExample kClassExamples[17] = {
    {0, 4}, {1, 5}, {11, 8}, {10, 8}, {10, 16}, {10, 4}, {8, 4}, {3, 5}, {2, 5},
    {6, 3}, {5, 5}, {4, 5},  {9, 4},  {7, 5},   {17, 4}, {17, 8}, {18, 5},
};

// The class matrix: R a routine, S a stub, - none.
const char* const kMatrixCells[17] = {
    "--RSSRRRR-RRRRRRR", "-RR--RRRRRRRRR--R", "RR-SSRRRRRRRRRSSR", "S-S-SS--------SS-",
    "S-SS-S--------SS-", "RRRSS-RRRRRRRRSSR", "RRRSSRRRRRRRRRSSR", "RRR--RRRRRRRRR--R",
    "RRR--RRRRRRRRR--R", "RRR--RRRRRRRRR--R", "RRR--RRRRRRRRR--R", "RRR--RRRRRRRRR--R",
    "RRRSSRRRRRRRRRSSR", "RRR--RRRRRRRRR--R", "R-SSSS---------S-", "R-SSSS--------S--",
    "RRR--RRRRRRRRR--R",
};

}  // namespace

TEST(ConversionClasses, ClassOfEachCodeAndLength) {
  for (int32_t c = 0; c < 17; ++c) {
    EXPECT_EQ(vh_conversion_class(kClassExamples[c].code, kClassExamples[c].length), c) << c;
  }
  // Class 5 does not need exactly four bytes: one byte of code 10 lands there too, while six bytes
  // stop the process.
  EXPECT_EQ(vh_conversion_class(10, 1), 5);
  // A death test runs the call in a child process and matches its error output, so the number in
  // the pattern tells which stop was reached. Codes 10 and 17 stop on a bad length, each at its
  // own number; 19 and 23 share number 6.
  EXPECT_DEATH(vh_conversion_class(10, 6), "\\(1 in VHCVFIX\\)");
  EXPECT_DEATH(vh_conversion_class(17, 2), "\\(4 in VHCVFIX\\)");
  EXPECT_DEATH(vh_conversion_class(13, 4), "\\(5 in VHCVFIX\\)");
  EXPECT_DEATH(vh_conversion_class(19, 1), "\\(6 in VHCVFIX\\)");
  EXPECT_DEATH(vh_conversion_class(23, 1), "\\(6 in VHCVFIX\\)");
}

TEST(ConversionChoice, ClassMatrixHasARoutineWhereExpected) {
  for (int32_t s = 0; s < 17; ++s) {
    for (int32_t t = 0; t < 17; ++t) {
      const ClassExample& from = kClassExamples[s];
      const ClassExample& to = kClassExamples[t];
      ConversionRoutine routine = vhcvfix(from.code, from.length, to.code, to.length);
      // R and S cells both give a pointer, so a null check does not tell a stub from a working
      // routine. Equal classes are not all alike: 1 to 1 has a routine, 0 to 0 has none.
      EXPECT_EQ(routine != nullptr, kMatrixCells[s][t] != '-') << s << " -> " << t;
    }
  }
}

TEST(ConversionChoice, StubCellsStopNamingTheirPair) {
  struct Case {
    // These are classes, not codes: {4, 0} looks up code 10 with 16 bytes against code 0 with 4
    // bytes.
    int32_t s, t;
    const char* pattern;
  } cases[] = {
      {0, 3, "\\(1 in VHCASHF\\)"}, {4, 0, "\\(1 in VHCHFAS\\)"}, {4, 15, "\\(1 in VHCDFHF\\)"},
      {14, 15, "\\(1 in VHCFFTF\\)"}, {6, 14, "\\(1 in VHCSBSF\\)"}, {12, 3, "\\(1 in VHCUIGF\\)"},
      {15, 14, "\\(1 in VHCTFSF\\)"}, {6, 4, "\\(1 in VHCSIHF\\)"},
  };
  for (const Case& c : cases) {
    const ClassExample& from = kClassExamples[c.s];
    const ClassExample& to = kClassExamples[c.t];
    ConversionRoutine routine = vhcvfix(from.code, from.length, to.code, to.length);
    // The lookup returns normally for a stub; the process stops only when the routine is called.
    ASSERT_NE(routine, nullptr);
    char source[16] = {};
    char target[16] = {};
    EXPECT_DEATH(routine(source, from.length, target, to.length, nullptr), c.pattern)
        << c.s << " -> " << c.t;
  }
}

TEST(ConversionChoice, SingleToDoubleHasARoutineSingleToSingleHasNone) {
  EXPECT_NE(vhcvfix(10, 4, 11, 8), nullptr);
  EXPECT_EQ(vhcvfix(10, 4, 10, 4), nullptr);
  float single = 1.5f;
  double value = 0;
  EXPECT_EQ(vhcvfix(10, 4, 11, 8)(&single, 4, &value, 8, nullptr), 42);
  // 1.5 has an exact form in both widths, so the comparison needs no tolerance.
  EXPECT_EQ(value, 1.5);
}

TEST(ConversionChoice, EditedTargetsOfSignedDecimalsUseTheirSeparateSignRoutine) {
  // Equal pointers show that target 16 gets the very routine of target 2, not just one with
  // similar output.
  EXPECT_EQ(vhcvfix(2, 5, 16, 10), vhcvfix(2, 5, 2, 10));
  EXPECT_EQ(vhcvfix(3, 5, 16, 10), vhcvfix(3, 5, 2, 10));
  EXPECT_EQ(vhcvfix(7, 5, 16, 10), vhcvfix(7, 5, 2, 10));
  EXPECT_EQ(vhcvfix(6, 3, 16, 10), vhcvfix(6, 3, 2, 10));
  EXPECT_EQ(vhcvfix(8, 4, 16, 10), vhcvfix(8, 4, 2, 10));
  // Sources 1 and 9 carry no sign, so their edited target shares the routine of the unsigned
  // target 1.
  EXPECT_EQ(vhcvfix(1, 5, 16, 10), vhcvfix(1, 5, 1, 10));
  EXPECT_EQ(vhcvfix(9, 4, 16, 10), vhcvfix(9, 4, 1, 10));
  // Through the special row a leading separate value keeps its digits right-aligned.
  char target[6];
  EXPECT_EQ(vhcvfix(2, 4, 16, 6)("-123", 4, target, 6, nullptr), 42);
  EXPECT_EQ(std::string(target, 6), "-00123");
}

TEST(ConversionChoice, SpecialRows) {
  for (int32_t t = 0; t <= 22; ++t) {
    bool numeric = (t >= 1 && t <= 11) || t == 16 || t == 18;
    EXPECT_EQ(vhcvfix(15, 10, t, 4) != nullptr, numeric) << "datetime -> " << t;
    // Beyond the numeric targets the null value also reaches 0, 15, 19, 20 and 22.
    bool nullTarget = t != 12 && t != 13 && t != 14 && t != 17 && t != 21;
    EXPECT_EQ(vhcvfix(20, 0, t, 4) != nullptr, nullTarget) << "null -> " << t;
    EXPECT_EQ(vhcvfix(16, 5, t, 4) != nullptr, numeric || t == 22) << "edited -> " << t;
    EXPECT_EQ(vhcvfix(21, 4, t, 4), nullptr) << t;
    // Code 21 has no routine in either direction. The loop also passes sources 13 and 19, on which
    // vh_conversion_class stops, yet the choice here returns null for them.
    EXPECT_EQ(vhcvfix(t, 4, 21, 4), nullptr) << t;
    // The numeric targets plus 0 and 22; an edited source reaches 22 but not 0.
    bool scientificTarget = t <= 11 || t == 16 || t == 18 || t == 22;
    EXPECT_EQ(vhcvfix(22, 10, t, 4) != nullptr, scientificTarget) << "scientific -> " << t;
  }
  EXPECT_EQ(vhcvfix(19, 1, 0, 4), nullptr);
  EXPECT_EQ(vhcvfix(8, 4, 19, 1), nullptr);
  EXPECT_EQ(vh_bit_conversion_routine(vhcvfix(19, 1, 19, 1)), vh_copy_bits);
  EXPECT_EQ(vh_bit_conversion_routine(vhcvfix(20, 0, 19, 1)), vh_clear_bits);
  EXPECT_EQ(vh_bit_conversion_routine(vhcvfix(1, 5, 1, 5)), nullptr);
  EXPECT_DEATH(vhcvfix(19, 1, 19, 1)("a", 1, nullptr, 1, nullptr), "\\(7 in VHCVFIX\\)");

  unsigned char target[4] = {1, 2, 3, 4};
  // The null source has no bytes, so its pointer may be null; the whole target is overwritten with
  // zero bytes.
  EXPECT_EQ(vhcvfix(20, 0, 0, 4)(nullptr, 0, target, 4, nullptr), 42);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target), 4), std::string(4, '\0'));
  // The null value as a number: the edited numeric "0" converted to the target.
  double value = -1;
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vhcvfix(20, 0, 11, 8)(nullptr, 0, &value, 8, &status), 42);
  EXPECT_EQ(value, 0.0);
}

TEST(ConversionSettings, FixedValues) {
  const int expected[5] = {1, 0, 3, 5, 7};
  for (int setting = 0; setting < 5; ++setting) EXPECT_EQ(vhcvconf(setting), expected[setting]);
  // The settings run from 0 to 4; the first number past them stops the process instead of
  // returning a default.
  EXPECT_DEATH(vhcvconf(5), "\\(1 in vhcvconf\\)");
}

TEST(KeyOrder, OnlyBinaryAndFloatingKeyFormsKeepTheOrder) {
  // The lookup is given the chosen routine, not the codes, so it can only tell apart conversions
  // that have different routines.
  EXPECT_EQ(vh_conversion_keeps_key_order(vhcvfix(8, 4, 0, 4)), 1);
  EXPECT_EQ(vh_conversion_keeps_key_order(vhcvfix(9, 4, 0, 4)), 1);
  EXPECT_EQ(vh_conversion_keeps_key_order(vhcvfix(11, 8, 0, 8)), 1);
  EXPECT_EQ(vh_conversion_keeps_key_order(vhcvfix(10, 4, 0, 4)), 1);
  // Class 4 to class 0 is a stub cell in the matrix, so no order is promised for it.
  EXPECT_EQ(vh_conversion_keeps_key_order(vhcvfix(10, 16, 0, 16)), 0);
  EXPECT_EQ(vh_conversion_keeps_key_order(vhcvfix(2, 5, 0, 4)), 0);
  // Null is accepted and answers 0, so the result of a choice without a routine can be passed
  // straight in.
  EXPECT_EQ(vh_conversion_keeps_key_order(nullptr), 0);
  EXPECT_EQ(vh_encoding_routine_keeps_key_order(vh_encode_key_to_signed), 1);
  EXPECT_EQ(vh_encoding_routine_keeps_key_order(vh_encode_unsigned_to_key), 1);
  EXPECT_EQ(vh_encoding_routine_keeps_key_order(nullptr), 0);
}

TEST(NumericText, EntriesAndTheNullMember) {
  for (int32_t code = 0; code <= 22; ++code) {
    bool present = (code >= 1 && code <= 11) || code == 15 || code == 18 || code == 20 ||
                   code == 22;
    EXPECT_EQ(vh_numeric_text_routine(code) != nullptr, present) << code;
  }
  // A code past the last entry gives null, unlike vh_conversion_class, which stops on 23.
  EXPECT_EQ(vh_numeric_text_routine(23), nullptr);
  char work[4];
  int32_t scale = -1;
  char* text = work;
  int32_t length = -1;
  // The outputs start at values the call must replace. The text comes back through its own
  // pointer, so a caller reads that and not the work area: for the null member it is null with
  // length 0.
  EXPECT_EQ(vh_numeric_text_routine(20)(nullptr, 0, work, &scale, &text, &length, nullptr), 42);
  EXPECT_EQ(scale, 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(length, 0);
}

TEST(BitCopy, CopiesTheShorterCountAndClearsTheRest) {
  struct Case {
    std::string source;
    // Offsets count from 1, starting at the highest bit of the first byte; counts are in bits.
    int32_t sourceOffset, sourceCount;
    std::string target;
    int32_t targetOffset, targetCount;
    std::string expected;
  } cases[] = {
      // 3 bits 101 into a 5-bit target at bit 2: bits 2-4 101, bits 5-6 cleared.
      {"\xA0", 1, 3, "\xFF", 2, 5, "\xD3"},
      // A longer source is cut to the target's count.
      {"\xFF", 1, 8, std::string(1, '\0'), 3, 4, "\x3C"},
      // Across a byte boundary, leaving the neighbouring bits alone.
      {"\x0F", 5, 4, std::string(2, '\0'), 7, 4, "\x03\xC0"},
      {std::string(1, '\0'), 1, 2, "\xFF\xFF", 7, 6, "\xFC\x0F"},
  };
  for (const Case& c : cases) {
    std::string target = c.target;
    // In the last case two zero bits go to bits 7-8 and the four remaining target bits, 9-12, are
    // cleared, which turns FF FF into FC 0F.
    EXPECT_EQ(vh_copy_bits(c.source.data(), c.sourceOffset, c.sourceCount, target.data(),
                           c.targetOffset, c.targetCount),
              42);
    EXPECT_EQ(target, c.expected) << c.sourceOffset << "/" << c.targetOffset;
  }
  std::string target = "\xFF";
  // Clearing has the same parameters as copying but needs no source: bits 3-4 of FF go to zero,
  // leaving CF.
  EXPECT_EQ(vh_clear_bits(nullptr, 0, 0, target.data(), 3, 2), 42);
  EXPECT_EQ(target, "\xCF");
  // The third to sixth bits of the first byte; four bits across a byte boundary.
  struct Clear {
    int32_t offset;
    int32_t count;
    std::string expected;
  };
  const Clear clears[] = {{3, 4, "\xC3\xFF"}, {7, 4, "\xFC\x3F"}, {1, 16, std::string(2, '\0')},
                          {9, 0, "\xFF\xFF"}};
  for (const Clear& c : clears) {
    std::string bits = "\xFF\xFF";
    // A count of 0 must leave both bytes as they are, even at offset 9, the first bit of the
    // second byte.
    bitfield_clear(bits.data(), c.offset, c.count);
    EXPECT_EQ(bits, c.expected) << c.offset << "/" << c.count;
  }
}
