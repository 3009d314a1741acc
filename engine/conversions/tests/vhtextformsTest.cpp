// The text forms of function values: the plain-number test under two locales' strings, the
// shortest texts of edited numerics and scientific notation, fitting a number text to a length
// and the blank trim of date/time texts. Number texts are read and written in the process
// locale's form.
#include <gtest/gtest.h>

#include <string>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/conversions/vhtextforms.h"

namespace {

// The record borrows both pointers instead of copying the strings, so the arguments must outlive
// it; the string literals passed below do. The lengths leave out the terminating null, so an empty
// grouping string gets length 0, which is how the locale without grouping is built.
LocaleConventions conventions(const char* decimal, const char* grouping) {
  LocaleConventions c{};
  c.decimalPoint = const_cast<char*>(decimal);
  c.decimalPointLength = static_cast<int32_t>(std::string(decimal).size());
  c.thousandsSeparator = const_cast<char*>(grouping);
  c.thousandsSeparatorLength = static_cast<int32_t>(std::string(grouping).size());
  return c;
}

TEST(TextForms, PlainNumbersFollowTheLocalesDecimalAndGroupingStrings) {
  const LocaleConventions english = conventions(".", ",");
  const LocaleConventions german = conventions(",", ".");
  const LocaleConventions plain = conventions(".", "");
  struct Case {
    const char* text;
    const LocaleConventions* locale;
    bool plain;
  };
  // Leading blanks, a lone sign and a text with no digits at all count as plain, but a trailing
  // blank does not. Grouping is accepted before the decimal string and even at the very end
  // ("12,"), yet rejected after it ("1.2,3"). The same "-1,234.50" passes or fails depending on
  // the locale alone.
  const Case cases[] = {
      {"-1,234.50", &english, true},  {"-1.234,50", &german, true},
      {"-1,234.50", &plain, false},   {"  +12", &english, true},
      {"\t.5", &english, true},       {"", &english, true},
      {"   ", &english, true},        {" -", &english, true},
      {"1.5E3", &english, false},     {"12 ", &english, false},
      {"1.2.3", &english, false},     {"1.2,3", &english, false},
      {"abc", &english, false},       {"--1", &english, false},
      {"1 000", &english, false},     {"12,", &english, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vh_is_plain_number_text(c.text, static_cast<int32_t>(std::string(c.text).size()),
                                      c.locale),
              c.plain);
  }
}

std::string shortest(const std::string& text, bool scientific) {
  // This buffer dies with the function, so the result is copied into a std::string before
  // returning, in case the text handed back lies in it.
  char work[128];
  const char* out = nullptr;
  int32_t length = -1;
  if (scientific) {
    vh_scientific_shortest_text(text.data(), static_cast<int32_t>(text.size()), work, &out,
                                &length);
  } else {
    vh_edited_numeric_shortest_text(text.data(), static_cast<int32_t>(text.size()), work, &out,
                                    &length);
  }
  return std::string(out, static_cast<size_t>(length));
}

TEST(TextForms, ShortestTextsDropWhatCarriesNoValue) {
  struct Case {
    const char* text;
    bool scientific;
    const char* expected;
  };
  // In "  -0042.000" the blanks, the leading zeros and the zero fraction go, and the decimal point
  // goes with the fraction, which leaves "-42". Zero loses its sign. In scientific texts the
  // exponent drops its plus sign and leading zeros but keeps the case of its letter, and an
  // exponent of zero disappears together with the letter.
  const Case cases[] = {
      {"   00123.4500", false, "123.45"},
      {"+7", false, "7"},
      {"  -0042.000", false, "-42"},
      {"    0.00", false, "0"},
      {"   -0.00", false, "0"},
      {"", false, "0"},
      {"  .50", false, "0.5"},   // the input has room for the leading zero
      {".5", false, ".5"},       // no room: the text stays as short as it was
      {"-0.25", false, "-0.25"},
      {"1.2500E+003", true, "1.25E3"},
      {"-4.0e-02", true, "-4e-2"},
      {"3.000E+00", true, "3"},
      {"  12.50", true, "12.5"},  // no exponent letter: an edited numeric
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Input and expectation both pass through processNumberText, so the table can be written with
    // periods and still hold where the process locale uses another decimal string.
    EXPECT_EQ(shortest(processNumberText(c.text), c.scientific), processNumberText(c.expected));
  }
}

TEST(TextForms, FittingRoundsTheFractionHalfUpAndKeepsLowOrderDigitsOnOverflow) {
  struct Case {
    // Tells the function how many digits of the text stand after the decimal point; each row must
    // agree with its text, as 4 does for "1234.5678".
    const char* text;
    int32_t fractionDigits;
    int32_t length;
    const char* expected;
    int status;
  };
  // With length 7, "1234.5678" has room for four integer digits, the point and two decimals, so it
  // rounds to 1234.57. With length 3, "9.96" rounds to 10.0, which is one character too long, so
  // the fraction is dropped and " 10" remains. Halves round away from zero: -2.5 becomes -3.
  // Integer digits that do not fit are cut from the left, and status 561 reports it, as for 123456
  // in four places.
  const Case cases[] = {
      {"1234.5678", 4, 12, "   1234.5678", 42},
      {"1234.5678", 4, 7, "1234.57", 42},
      {"1234.5000", 4, 9, "   1234.5", 42},  // trailing zeros go before the fit
      {"9.96", 2, 3, " 10", 42},              // one digit left: the carry makes 10.0
      {"99.96", 2, 5, "99.96", 42},
      {"99.96", 2, 3, "100", 42},
      {"-0.004", 3, 4, "   0", 42},           // rounds to zero: no sign
      {"-2.5", 1, 2, "-3", 42},
      {"123456", 0, 4, "3456", 561},
      {"0.5", 1, 1, "1", 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.length));
    char target[32];
    const std::string text = processNumberText(c.text);
    const int status = vh_fit_edited_numeric(text.data(), static_cast<int32_t>(text.size()),
                                             c.fractionDigits, target, c.length);
    // Exactly the requested length is compared, so the blanks that right-align a short result are
    // part of the expectation.
    EXPECT_EQ(std::string(target, static_cast<size_t>(c.length)), processNumberText(c.expected));
    EXPECT_EQ(status, c.status);
  }
}

TEST(TextForms, DateTimeTextsLoseTheirSurroundingBlanksOnly) {
  // Tabs count as blanks at both ends, while the single blank between date and time has to
  // survive.
  const std::string text = " \t2025-12-31 23:59\t  ";
  const char* out = nullptr;
  int32_t length = 0;
  vh_datetime_display_text(text.data(), static_cast<int32_t>(text.size()), &out, &length);
  EXPECT_EQ(std::string(out, static_cast<size_t>(length)), "2025-12-31 23:59");
  // The first two characters are a blank and a tab, so nothing is left to show. The answer is then
  // length 0, and callers have to go by the length rather than by the pointer.
  vh_datetime_display_text(text.data(), 2, &out, &length);
  EXPECT_EQ(length, 0);
}

}  // namespace
