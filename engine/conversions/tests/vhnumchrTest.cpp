// The numeric character table, digit counts, bit strings from text and canonical value texts.
#include <string>

#include <gtest/gtest.h>

#include "engine/api/vhmem.h"
#include "engine/conversions/tests/ConversionCases.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/conversions/vhnumchr.h"

using NumericCharacters = DefinitionsTest;

namespace {

using Canonical = int (*)(const char*, int32_t, char*, const char**, int32_t*);

// Checks the helpers that read and shorten numeric text: the table of digits and separators, digit
// counts, packing of bit strings and the canonical spellings. canonical() runs one routine with a
// local work area and copies the result at once, because the returned text may lie in that area or
// in the value itself. The table depends on the numeric conventions in force when it is first
// asked for, so these are set before the call.
std::string canonical(Canonical routine, const std::string& value) {
  char work[64];
  const char* text = nullptr;
  int32_t length = -1;
  EXPECT_EQ(routine(value.data(), static_cast<int32_t>(value.size()), work, &text, &length), 42);
  return std::string(text, static_cast<size_t>(length));
}

}  // namespace

TEST_F(NumericCharacters, TheTableTakesTheLocalesCharacters) {
  {
    ScopedNumericConventions locale(",", ".");
    NumericCharTable* table = vh_get_digit_table();
    EXPECT_EQ(table->decimalCharacter, ',');
    EXPECT_EQ(table->groupingCharacter, '.');
    // The index is cast to unsigned char because a plain char may be negative and would then reach
    // before the table.
    EXPECT_EQ(table->digitFlags[static_cast<unsigned char>('7')], 1);
    EXPECT_EQ(table->digitFlags[static_cast<unsigned char>('a')], 0);
    void* copy = table;
    vhfrmef(&copy);
  }
  // The table is kept from the first call; a new invocation builds its own.
  endAllInvocations();
  // The handle is reset before setState, so that the state is set up for a new invocation and not
  // for the one just ended.
  handle_ = 0;
  setState(2, &handle_);
  ScopedNumericConventions locale(".", "");
  NumericCharTable* table = vh_get_digit_table();
  EXPECT_EQ(table->decimalCharacter, '.');
  EXPECT_EQ(table->groupingCharacter, '0');
  EXPECT_EQ(table->separatorRest, nullptr);
}

TEST_F(NumericCharacters, DigitCountsAndBits) {
  int32_t integer = -1, fraction = -1;
  // Sign and point are not counted but a leading zero is: -0123.45 has 4 integer and 2 fraction
  // digits.
  vh_count_number_digits("-0123.45", 8, &integer, &fraction);
  EXPECT_EQ(integer, 4);
  EXPECT_EQ(fraction, 2);
  vh_count_number_digits("12", 2, &integer, &fraction);
  EXPECT_EQ(integer, 2);
  EXPECT_EQ(fraction, 0);
  // Missing bits are filled with zeros and bits past the count keep their old value. "1" over 12
  // bits turns FF FF into 80 0F: a one, eleven zeros, then the four old ones. "101" over 3 bits
  // turns 1F into BF.
  struct BitCase {
    std::string text;
    int32_t bits;
    std::string before, after;
  } cases[] = {
      {"101", 3, "\x1f", "\xbf"},
      {"1", 12, "\xff\xff", std::string("\x80\x0f", 2)},
      {"1111000011", 10, std::string("\x00\x3f", 2), "\xf0\xff"},
  };
  for (const BitCase& c : cases) {
    std::string target = c.before;
    EXPECT_EQ(vh_bits_from_text(c.text.data(), static_cast<int32_t>(c.text.size()),
                                reinterpret_cast<unsigned char*>(target.data()), c.bits),
              42);
    EXPECT_EQ(hexOf(target), hexOf(c.after)) << c.text;
  }
}

TEST_F(NumericCharacters, CanonicalTexts) {
  ScopedNumericConventions locale(".", ",");
  // Zeros go only where they carry no value: -120 keeps its last zero, while 1.50E+00 loses both a
  // digit and its exponent. A zero loses its sign. ".5" has nothing to drop and stays, but ".50"
  // is rewritten and gains a zero before the point.
  struct Case {
    Canonical routine;
    std::string value, text;
  } cases[] = {
      {vh_canonical_edited_numeric, "-000,123.4500", "-123.45"},
      {vh_canonical_edited_numeric, ".50", "0.5"},
      {vh_canonical_edited_numeric, ".5", ".5"},
      {vh_canonical_edited_numeric, "-0.5", "-0.5"},
      {vh_canonical_edited_numeric, "-0.000", "0"},
      {vh_canonical_edited_numeric, "  +12.", "12"},
      {vh_canonical_edited_numeric, "1,234", "1,234"},
      {vh_canonical_scientific, "1.50E+00", "1.5"},
      {vh_canonical_scientific, "1.5E03", "1.5E3"},
      {vh_canonical_scientific, "-2.0e-05", "-2e-5"},
      {vh_canonical_scientific, "0012.5", "12.5"},
      {vh_canonical_separate_sign, "-007", "-7"},
      {vh_canonical_separate_sign, "+000", "0"},
      {vh_canonical_separate_sign, "-120", "-120"},
      {vh_canonical_separate_sign, " 042", "42"},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical(c.routine, c.value), c.text) << c.value;
  // A text that the value already holds is pointed to in place.
  const std::string value = "-0.5";
  char work[8];
  const char* text = nullptr;
  int32_t length = 0;
  vh_canonical_edited_numeric(value.data(), 4, work, &text, &length);
  EXPECT_EQ(text, value.data());
  // Blanks and the tab are taken off at both ends; the blank between "ab" and "c" belongs to the
  // text and stays.
  const std::string padded = "  ab c \t";
  vh_canonical_character(padded.data(), static_cast<int32_t>(padded.size()), nullptr, work, &text,
                         &length);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "ab c");
  const std::string wide("\0 \0a\0 ", 6);  // UTF-16 big-endian " a "
  FieldEncodingDescriptor utf16{};
  // With this encoding the blanks are two-byte units, 00 20, so trimming must leave the whole unit
  // 00 61 and not a lone byte.
  utf16.code = 14;
  vh_canonical_character(wide.data(), 6, &utf16, work, &text, &length);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), std::string("\0a", 2));
}
