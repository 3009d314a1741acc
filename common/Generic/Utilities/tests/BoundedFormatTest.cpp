#include "common/Generic/Utilities/BoundedFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace TALVANE_UNITY_ID {

struct Result {
  int code;
  std::string text;
};

template <typename... Args>
Result format(size_t size, const char* fmt, Args... args) {
  char buffer[512];
  memset(buffer, 'Z', sizeof buffer);
  int code = bounded_format(buffer, size, fmt, args...);
  return {code, std::string(buffer)};
}

// Conversions whose output must equal the C library's for the same format: the library is the oracle.
TEST(BoundedFormatTest, AgreesWithTheCLibraryWhereTheRulesCoincide) {
  struct Case {
    const char* format;
    long long value;
  } cases[] = {
      {"%d", 0},        {"%d", -2147483647 - 1}, {"%+d", 5},    {"% d", 5},     {"%5d", -42},
      {"%-5d|", -42},   {"%5.3d", 7},            {"%.4d", -7},  {"%x", 255},    {"%X", 48879},
      {"%o", 8},        {"%#x", 255},            {"%#X", 255},  {"%#o", 8},     {"%u", 4000000000LL},
      {"%c", 'q'},      {"%08x", 48879},         {"%i", 1234},  {"%hd", 12},    {"[%*d]", 3},
  };
  for (const auto& c : cases) {
    char expected[64];
    if (strstr(c.format, "*")) snprintf(expected, sizeof expected, c.format, 6, static_cast<int>(c.value));
    else snprintf(expected, sizeof expected, c.format, static_cast<int>(c.value));
    Result r = strstr(c.format, "*") ? format(64, c.format, 6, static_cast<int>(c.value))
                                     : format(64, c.format, static_cast<int>(c.value));
    EXPECT_EQ(r.text, expected) << c.format;
    EXPECT_EQ(r.code, static_cast<int>(strlen(expected))) << c.format;
  }

  const int64_t big = -9000000000000000000LL;
  char expected[64];
  snprintf(expected, sizeof expected, "%ld|%lx", static_cast<long>(big), 0xfedcba9876543210UL);
  EXPECT_EQ(format(64, "%ld|%lx", big, 0xfedcba9876543210ULL).text, expected);

  struct RealCase {
    const char* format;
    double value;
  } reals[] = {{"%f", 3.25}, {"%e", 12345.678}, {"%g", 0.0001}, {"%E", 1e-10}, {"%G", 1e20},
               {"%10.2f", -3.14159}, {"%-10.3e|", 2.5}, {"%+08.1f", 2.25}, {"%#g", 1.0}};
  for (const auto& c : reals) {
    snprintf(expected, sizeof expected, c.format, c.value);
    EXPECT_EQ(format(64, c.format, c.value).text, expected) << c.format;
  }
  snprintf(expected, sizeof expected, "%Lf", 1.5L);
  EXPECT_EQ(format(64, "%Lf", 1.5L).text, expected);
}

// The formatter's own rules, which differ from the C library's.
TEST(BoundedFormatTest, FollowsItsOwnRulesWhereTheyDifferFromPrintf) {
  EXPECT_EQ(format(64, "%05d", -12).text, "00-12");        // zero fill in front of the sign
  EXPECT_EQ(format(64, "%#06x", 255).text, "000xff");      // ... and in front of the prefix
  EXPECT_EQ(format(64, "%05.3d", 7).text, "00007");        // precision keeps the zero fill
  EXPECT_EQ(format(64, "%+u", 5u).text, "+5");             // u takes a sign flag
  EXPECT_EQ(format(64, "% u", 5u).text, " 5");
  EXPECT_EQ(format(64, "%.0d", 0).text, "0");              // at least one digit
  // Precision 0 means 6; the C library writes the number, with the process locale's point.
  char six[32];
  snprintf(six, sizeof six, "%.6f", 1.5);
  EXPECT_EQ(format(64, "%.0f", 1.5).text, six);
  EXPECT_EQ(format(64, "%.f", 1.5).text, six);
  EXPECT_EQ(format(64, "%05s", "ab").text, "000ab");
  EXPECT_EQ(format(64, "%-05d|", 3).text, "3    |");      // "-" cancels "0"
  EXPECT_EQ(format(64, "%10c|", 'x').text, "x|");          // width ignored for c
  EXPECT_EQ(format(64, "a%pb", 0).text, "ab");             // p writes nothing ...
  EXPECT_EQ(format(64, "%p%d", 7).text, "7");              // ... and takes no argument
  EXPECT_EQ(format(64, "%s", static_cast<const char*>(nullptr)).text, "(null)");
  EXPECT_EQ(format(64, "%.3s", static_cast<const char*>(nullptr)).text, "(nu");
  EXPECT_EQ(format(64, "%%|%5%").code, -2);                // only "%%" writes a percent
  EXPECT_EQ(format(300, "%.200f", 1.0).text.size(), 2u + 120u);  // precision capped at 120
  EXPECT_EQ(format(300, "%300d", 1).text.size(), 299u);    // integer width is not capped
}

TEST(BoundedFormatTest, TextAndPrecisionAndPadding) {
  struct Case {
    const char* format;
    const char* a;
    const char* b;
    const char* expected;
  } cases[] = {
      {"%-4s|%s", "ab", "", "ab  |"},
      {"%.2s%s", "abc", "xyz", "abxyz"},
      {"%4s|%.*s", "ab", "wxyz", "  ab|wx"},
      {"%.s|%s", "abc", "d", "|d"},
  };
  for (const auto& c : cases) {
    Result r = strstr(c.format, "*") ? format(64, c.format, c.a, 2, c.b) : format(64, c.format, c.a, c.b);
    EXPECT_EQ(r.text, c.expected) << c.format;
    EXPECT_EQ(r.code, static_cast<int>(strlen(c.expected))) << c.format;
  }
}

TEST(BoundedFormatTest, ResultCodesAtTheBufferLimit) {
  struct Case {
    size_t size;
    const char* format;
    int expectedCode;
    const char* expectedText;
  } cases[] = {
      {4, "abc", -1, "abc"},      // exactly fills size - 1
      {5, "abc", 3, "abc"},
      {1, "", -1, ""},            // nothing fits, even an empty text
      {3, "abcdef", -1, "ab"},    // cut
      {6, "%5d", -1, "    7"},
      {4, "%5d", -1, "   "},      // conversion cut to its first bytes
      {4, "ab%d", -1, "ab1"},
      {3, "abc%", -1, "ab"},      // the space runs out before the bad conversion is seen
      {10, "abc%", -2, "abc"},    // lone "%" at the end
      {10, "ab%hhd", -2, "ab"},   // "hh" is not a length modifier
      {10, "ab%lld", -2, "ab"},
      {10, "x%k", -2, "x"},
      {10, "x%5", -2, "x"},
  };
  for (const auto& c : cases) {
    char buffer[64];
    memset(buffer, 'Z', sizeof buffer);
    int code = bounded_format(buffer, c.size, c.format, strstr(c.format, "5d") ? 7 : 1);
    EXPECT_EQ(code, c.expectedCode) << c.format << " size " << c.size;
    EXPECT_STREQ(buffer, c.expectedText) << c.format << " size " << c.size;
    EXPECT_LT(strlen(buffer), c.size);
  }
  {
    // A number cut to its first bytes; the C library writes it with the process locale's point.
    char full[32];
    snprintf(full, sizeof full, "%.8f", 3.14159265);
    char cut[64];
    memset(cut, 'Z', sizeof cut);
    EXPECT_EQ(bounded_format(cut, 8, "%.8f", 3.14159265), -1);
    EXPECT_EQ(std::string(cut), std::string(full).substr(0, 7));
  }

  char buffer[8] = "keep";
  EXPECT_EQ(bounded_format(buffer, 0, "abc"), -1);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(bounded_format(nullptr, 8, "abc"), -2);
  EXPECT_EQ(bounded_format(buffer, 8, nullptr), -2);
}

TEST(BoundedFormatTest, CountConversionStoresBytesWrittenSoFar) {
  int early = -1, late = -1;
  Result r = format(64, "ab%ncd%5d%n", &early, 7, &late);
  EXPECT_EQ(r.text, "abcd    7");
  EXPECT_EQ(early, 2);
  EXPECT_EQ(late, 9);
}

// Width and precision taken from the arguments, negative ones included: a negative width
// left-justifies, a negative precision counts as none, and the most negative int is no exception.
TEST(BoundedFormatTest, StarWidthAndPrecisionFromArguments) {
  struct Case {
    const char* format;
    int star;
    size_t size;
    int expectedCode;
    const char* expectedText;
  } cases[] = {
      {"[%*d]", 4, 16, 6, "[   5]"},
      {"[%*d]", -4, 16, 6, "[5   ]"},
      {"[%*d]", INT_MIN, 8, -1, "[5     "},
      {"[%.*d]", 3, 16, 5, "[005]"},
      {"[%.*d]", -3, 16, 3, "[5]"},
      {"[%.*d]", INT_MIN, 16, 3, "[5]"},
  };
  for (const auto& c : cases) {
    char buffer[32];
    memset(buffer, 'Z', sizeof buffer);
    int code = bounded_format(buffer, c.size, c.format, c.star, 5);
    EXPECT_EQ(code, c.expectedCode) << c.format << " " << c.star;
    EXPECT_STREQ(buffer, c.expectedText) << c.format << " " << c.star;
  }
}

TEST(BoundedFormatTest, NeverWritesPastTheBuffer) {
  // Every length from 1 to past the full text: the byte after the buffer stays untouched.
  const char* fmt = "%s-%05d-%x-%.3f-%c";
  for (size_t size = 1; size < 40; ++size) {
    char buffer[48];
    memset(buffer, 'Z', sizeof buffer);
    int code = bounded_format(buffer, size, fmt, "name", -12, 255u, 2.5, 'k');
    EXPECT_EQ(buffer[size], 'Z') << size;
    char number[16];  // in the process locale's form, as the C library writes it
    snprintf(number, sizeof number, "%.3f", 2.5);
    std::string full = std::string("name-00-12-ff-") + number + "-k";
    std::string expected = full.substr(0, size - 1);
    EXPECT_EQ(std::string(buffer), expected) << size;
    EXPECT_EQ(code, size - 1 <= full.size() ? -1 : static_cast<int>(full.size())) << size;
  }
}

}  // namespace TALVANE_UNITY_ID
