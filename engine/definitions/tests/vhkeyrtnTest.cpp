// Compare routines of key parts: edited numbers, normalised numbers, number texts, bit strings
// and the locale compares.
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/definitions/vhkeyrtn.h"

namespace {

const unsigned char* u(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

int compareWith(int (*routine)(const unsigned char*, const unsigned char*, const int32_t*,
                               const int32_t*, void**),
                const std::string& a, const std::string& b, void* parameter) {
  int32_t la = static_cast<int32_t>(a.size());
  int32_t lb = static_cast<int32_t>(b.size());
  return routine(u(a), u(b), &la, &lb, &parameter);
}

struct Case {
  std::string a;
  std::string b;
  int expected;
};

TEST(EditedNumericCompare, OrdersByValueUnderDotDecimalAndCommaGrouping) {
  NumericTextWorkArea area;
  vh_numeric_text_area_init(&area, '.', ',', 0);
  const std::vector<Case> cases = {
      {"1,234.5", "999.99", 1},  {"-0.50", "0.4", -1},   {"-0.00", " 0", 0},
      {"  12", "12.000", 0},     {"+7", "7", 0},         {"-3", "-12", 1},
      {"0.05", "0.5", -1},       {"1,000,000", "999,999.99", 1},
      {"-1,234.5", "-999.99", -1}, {"", "0", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareWith(&vh_compare_edited_numeric, c.a, c.b, &area), c.expected)
        << c.a << " vs " << c.b;
    EXPECT_EQ(compareWith(&vh_compare_edited_numeric, c.b, c.a, &area), -c.expected)
        << c.b << " vs " << c.a;
  }
}

// The text as characters of UTF-16 (2 bytes) or UTF-32 (4), low byte first or last.
std::string wide(const std::string& text, int unit, bool bigEndian) {
  std::string out;
  for (char c : text) {
    std::string character(static_cast<size_t>(unit), '\0');
    character[bigEndian ? unit - 1 : 0] = c;
    out += character;
  }
  return out;
}

TEST(ForeignNumberTextCompare, WideNumbersCompareAsTheirCharactersAtAnyLength) {
  NumericTextWorkArea area;
  vh_numeric_text_area_init(&area, '.', ',', 0);
  // Values of varying length longer than the 512 characters read: their leading blanks are
  // passed first, so that their digits are read.
  const std::string blanks(600, ' ');
  const std::vector<Case> cases = {
      {"12", "9", 1},          {" -1.5", "-1.50", 0},  {blanks + "12", "9", 1},
      {blanks + "-3", "-2", -1}, {blanks + "7", "7.0", 0}, {"", "0", 0},
  };
  const struct {
    int32_t encoding;
    int unit;
    bool bigEndian;
  } forms[] = {{kEncodingUtf16LE, 2, false}, {kEncodingUtf16BE, 2, true},
               {kEncodingUtf32LE, 4, false}, {kEncodingUtf32BE, 4, true}};
  for (const auto& form : forms) {
    ForeignNumberText* text =
        vh_foreign_number_text(form.encoding, &vh_compare_edited_numeric, &area);
    ASSERT_NE(text, nullptr);
    for (const Case& c : cases) {
      const std::string a = wide(c.a, form.unit, form.bigEndian);
      const std::string b = wide(c.b, form.unit, form.bigEndian);
      EXPECT_EQ(compareWith(&vh_compare_foreign_number_text, a, b, text), c.expected)
          << form.encoding << ": " << c.a.size() << " characters vs " << c.b;
      EXPECT_EQ(compareWith(&vh_compare_foreign_number_text, b, a, text), -c.expected)
          << form.encoding << ": " << c.b << " vs " << c.a.size() << " characters";
    }
  }
}

TEST(EditedNumericCompare, WithoutGroupingCharacterACommaEndsTheValue) {
  NumericTextWorkArea area;
  vh_numeric_text_area_init(&area, '.', '0', 0);
  EXPECT_EQ(compareWith(&vh_compare_edited_numeric, "1,234.5", "1", &area), 0);
  EXPECT_EQ(compareWith(&vh_compare_edited_numeric, "1,234.5", "2", &area), -1);
}

TEST(NormalisedNumberCompare, OrdersBySignIntegerLengthAndFraction) {
  NumericTextWorkArea area;
  vh_numeric_text_area_init(&area, '.', ',', 2);
  // The given lengths are the texts' whole lengths.
  struct Normalised {
    std::string a;
    int32_t la;
    std::string b;
    int32_t lb;
    int expected;
  };
  const std::vector<Normalised> cases = {
      {"-5", 2, "3", 1, -1},          {"123.5", 5, "99.75", 5, 1}, {"1.50", 4, "1.5", 3, 0},
      {"-123", 4, "-99", 3, -1},      {"7.25", 4, "7.3", 3, -1},   {"0", 0, "0", 0, 0},
      {"-1.5", 4, "-1.25", 5, -1},
  };
  for (const Normalised& c : cases) {
    void* parameter = &area;
    int32_t la = c.la;
    int32_t lb = c.lb;
    std::string a = c.a + '\0';
    std::string b = c.b + '\0';
    EXPECT_EQ(vh_compare_normalised_number(u(a), u(b), &la, &lb, &parameter), c.expected)
        << c.a << " vs " << c.b;
    EXPECT_EQ(vh_compare_normalised_number(u(b), u(a), &lb, &la, &parameter), -c.expected)
        << c.b << " vs " << c.a;
  }
}

// Each value in a heap block of exactly its length: a read past the length is caught by the
// address sanitizer, and bytes behind the length (the "9" of "5.9" cut to 1) never count.
TEST(NormalisedNumberCompare, ReadsNothingPastTheGivenLengths) {
  NumericTextWorkArea area;
  vh_numeric_text_area_init(&area, '.', ',', 2);
  struct Case {
    std::string a;
    int32_t la;
    std::string b;
    int32_t lb;
    int expected;
  };
  const std::vector<Case> cases = {
      {"7", 1, "7", 1, 0},      {"12", 2, "12.5", 4, -1}, {"-3", 2, "-3.", 3, 0},
      {"5.9", 1, "5", 1, 0},    {"0", 1, "0", 1, 0},      {"-", 1, "4", 1, -1},
      {"99.", 3, "99.01", 5, -1}, {"", 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> a(c.a.begin(), c.a.begin() + c.la);
    std::vector<unsigned char> b(c.b.begin(), c.b.begin() + c.lb);
    a.shrink_to_fit();
    b.shrink_to_fit();
    void* parameter = &area;
    int32_t la = c.la;
    int32_t lb = c.lb;
    EXPECT_EQ(vh_compare_normalised_number(a.data(), b.data(), &la, &lb, &parameter), c.expected)
        << c.a << " vs " << c.b;
    EXPECT_EQ(vh_compare_normalised_number(b.data(), a.data(), &lb, &la, &parameter), -c.expected)
        << c.b << " vs " << c.a;
  }
}

// A number text as the key-length routine writes it: sign byte, 2-byte count of the integer
// digits, then the integer and fraction digits.
std::string numberText(bool negative, const std::string& digits, size_t integerDigits = 0) {
  if (integerDigits == 0) integerDigits = digits.size();
  std::string t;
  t += static_cast<char>(negative ? 0 : 1);
  t += static_cast<char>(integerDigits >> 8);
  t += static_cast<char>(integerDigits & 0xFF);
  return t + digits;
}

TEST(NumberTextCompare, PadsWithZerosAndTurnsTwoNegatives) {
  const std::vector<Case> cases = {
      {numberText(false, "12"), numberText(false, "3"), 1},
      {numberText(false, "125", 1), numberText(false, "12", 1), 1},  // 1.25 > 1.2
      {numberText(false, "120", 1), numberText(false, "12", 1), 0},  // shorter padded with '0'
      {numberText(true, "5"), numberText(false, "1"), -1},
      {numberText(true, "12"), numberText(true, "3"), -1},
      {numberText(true, "3"), numberText(true, "3"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareWith(&vh_compare_number_text, c.a, c.b, nullptr), c.expected);
    EXPECT_EQ(compareWith(&vh_compare_number_text, c.b, c.a, nullptr), -c.expected);
  }
}

TEST(ScientificCompare, OrdersByExactValue) {
  const Case cases[] = {
      {"1.5E+03", "1500", 0},         {"1.5E+03", "  1.500e3 ", 0},  {"-0", "0.0E-7", 0},
      {"9.99E2", "1E3", -1},          {"1E3", "9.99E2", 1},          {"-1E3", "-9.99E2", -1},
      {"0.0001", "1e-5", 1},          {"1.0000000000000001", "1", 1},  // beyond a double
      {"-2.5e-1", "-0.25", 0},        {"12E-1", "1.2", 0},           {"7", "+7.", 0},
      {"1E999999999999", "9E99", 1},  {"abc", "-1E9", -1},           {"", "x", 0},
      {"1E", "0", -1},                {"1.2.3", "1", -1},            {"0012.50E0", "12.5", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareWith(vh_compare_scientific_key, c.a, c.b, nullptr), c.expected)
        << c.a << " vs " << c.b;
    EXPECT_EQ(compareWith(vh_compare_scientific_key, c.b, c.a, nullptr), -c.expected)
        << c.b << " vs " << c.a;
  }
}

TEST(BitCompare, ShorterStringCountsAsFollowedByZeroBits) {
  const unsigned char a[] = {0xA0, 0x00};  // 1010 0000 0000 0000
  const unsigned char b[] = {0xA0};
  EXPECT_EQ(vh_compare_bits(a, 12, b, 3, 0), 0);   // 101000000000 against 101
  EXPECT_EQ(vh_compare_bits(b, 3, a, 12, 0), 0);
  const unsigned char c[] = {0xA0, 0x10};          // a 1 bit at position 12
  EXPECT_EQ(vh_compare_bits(c, 12, b, 3, 0), 1);
  EXPECT_EQ(vh_compare_bits(b, 3, c, 12, 0), -1);
  // With a bit offset of 1 both strings start at their second bit; bits beyond them don't count.
  const unsigned char d[] = {0x50};  // 0 101 0000
  const unsigned char e[] = {0x5F};  // 0 101 1111
  const unsigned char f[] = {0xC0};  // 1 100 0000
  EXPECT_EQ(vh_compare_bits(d, 3, e, 3, 1), 0);
  EXPECT_EQ(vh_compare_bits(d, 3, f, 3, 1), 1);
}

class LocaleCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::setlocale(LC_COLLATE, nullptr);
    if (std::setlocale(LC_COLLATE, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8";
  }
  void TearDown() override { std::setlocale(LC_COLLATE, previous_.c_str()); }
  std::string previous_;
};

TEST_F(LocaleCompare, FollowsTheLocaleOrderNotTheBytes) {
  EXPECT_EQ(vh_locale_compare(u("a"), u("B"), 1, 1), -1);  // bytes would say 'B' < 'a'
  EXPECT_EQ(vh_locale_compare(u("B"), u("a"), 1, 1), 1);
  EXPECT_EQ(vh_locale_compare(u("abc"), u("abcX"), 3, 3), 0);  // only the given lengths count
}

TEST_F(LocaleCompare, ComparesTheSegmentsAfterNulBytesInTurn) {
  const std::string a("ab\0c", 4);
  const std::string b("ab\0d", 4);
  const std::string c("ab", 2);
  EXPECT_EQ(vh_locale_compare(u(a), u(b), 4, 4), -1);
  EXPECT_EQ(vh_locale_compare(u(b), u(a), 4, 4), 1);
  EXPECT_EQ(vh_locale_compare(u(a), u(a), 4, 4), 0);
  // A value whose segments are used up takes part as an empty text.
  EXPECT_EQ(vh_locale_compare(u(a), u(c), 4, 2), 1);
  EXPECT_EQ(vh_locale_compare(u(c), u(a), 2, 4), -1);
}

TEST_F(LocaleCompare, PaddedCompareFillsTheShorterValueAlsoBeyondTheStackBuffer) {
  void* fill = nullptr;
  *reinterpret_cast<unsigned char*>(&fill) = ' ';
  for (int32_t longLength : {10, 1023, 1024, 2000}) {
    std::string longer = "abc" + std::string(static_cast<size_t>(longLength - 3), ' ');
    std::string shorter = "abc";
    int32_t l1 = longLength;
    int32_t l2 = 3;
    EXPECT_EQ(vh_locale_compare_padded(u(longer), u(shorter), &l1, &l2, &fill), 0) << longLength;
    longer.back() = 'z';
    EXPECT_EQ(vh_locale_compare_padded(u(longer), u(shorter), &l1, &l2, &fill), 1) << longLength;
    EXPECT_EQ(vh_locale_compare_padded(u(shorter), u(longer), &l2, &l1, &fill), -1)
        << longLength;
  }
}

TEST_F(LocaleCompare, FillCompareDecidesOnTheFirstRestCharacterUnequalToTheFill) {
  void* fill = nullptr;
  *reinterpret_cast<unsigned char*>(&fill) = ' ';
  const std::vector<Case> cases = {
      {"abc   ", "abc", 0}, {"abc  x", "abc", 1}, {"abc", "abc  x", -1}, {"abd", "abc  ", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareWith(&vh_locale_compare_fill, c.a, c.b, fill), c.expected)
        << "'" << c.a << "' vs '" << c.b << "'";
  }
}

TEST_F(LocaleCompare, SelectionFollowsPaddingAndCharacterWidth) {
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  EXPECT_EQ(vh_select_locale_compare(0), &vh_locale_compare_lengths);
  std::setlocale(LC_CTYPE, "de_DE.UTF-8");
  EXPECT_EQ(vh_select_locale_compare(1), &vh_locale_compare_padded);
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(vh_select_locale_compare(1), &vh_locale_compare_fill);
  std::setlocale(LC_CTYPE, ctype.c_str());
}


// A routine told no lengths, which reads eight bytes of each value: the bytes it was handed.
std::string firstHanded;
std::string secondHanded;
int recordEightBytes(const void* a, const void* b) {
  firstHanded.assign(static_cast<const char*>(a), 8);
  secondHanded.assign(static_cast<const char*>(b), 8);
  return 0;
}

TEST(CallerSequencePaddedCompare, HandsEveryShorterValueFilledToThePaddingsLength) {
  // Values of falling and rising lengths in turn through one thread's rooms, under two fill
  // bytes: each shorter value reaches the routine as its bytes and the fill byte, whatever a
  // longer value before it left there; a value as long as the padding is handed as it lies.
  CallerPadding blank{&recordEightBytes, 8, ' '};
  CallerPadding x{&recordEightBytes, 8, 'x'};
  const struct {
    CallerPadding* padding;
    std::string a, b;
  } cases[] = {
      {&blank, "abcdefgh", "abcdefg"}, {&blank, "ab", "a"},       {&blank, "", "abcdef"},
      {&x, "abc", "abcdefgh"},         {&x, "abcdefg", "a"},      {&blank, "a", "ab"},
      {&x, "", "b"},                   {&blank, "abcdefgh", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + "|" + c.b + "|" + static_cast<char>(c.padding->fill));
    EXPECT_EQ(compareWith(&vh_compare_caller_sequence_padded, c.a, c.b, c.padding), 0);
    const auto filled = [&](const std::string& v) {
      return v + std::string(8 - v.size(), static_cast<char>(c.padding->fill));
    };
    EXPECT_EQ(firstHanded, filled(c.a));
    EXPECT_EQ(secondHanded, filled(c.b));
  }
}

}  // namespace
