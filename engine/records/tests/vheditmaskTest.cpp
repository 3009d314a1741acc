// Numeric edit masks formatted value by value, over masks written out element by element.
#include "engine/records/vheditmask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/conversions/vhcvstat.h"

namespace TALVANE_UNITY_ID {

// One mask element, in the member order of EditMaskElement. For digit and floating elements length
// counts positions; for kMaskSign it picks the form of the sign instead: 3 gives CR and 4 gives
// DB, two columns each, and 5 gives parentheses. The decimal point and the fixed currency symbol
// have length 0, since their text and its length come from the mask.
struct Element {
  int32_t type;
  int32_t length;
  int32_t signKind;
  const char* text;
};

// One mask, one value and the field they must give. outputLength is the width of the whole field,
// signs and insertions included; fractionDigits says how many of the value's last digits stand
// behind the point. minimumDigits is stated by hand: 3 for ZZ9V99, with one fixed digit before the
// point and two behind it.
struct MaskCase {
  const char* what;
  std::vector<Element> elements;
  int32_t fillKind;
  int32_t outputLength;
  int32_t fractionDigits;
  int32_t minimumDigits;
  int32_t parenthesisFirst;
  // The value holds no decimal point: with fractionDigits 2, -01250 stands for minus 12.50.
  const char* value;  // sign and digits
  const char* expected;
  int status;
};

// Builds the engine's mask from the case, formats the value into a guarded buffer and returns the
// field without its guards. The status goes out through the pointer, so the caller can compare it
// apart from the text.
std::string format(const MaskCase& c, int* status) {
  std::vector<EditMaskElement> elements;
  for (const Element& e : c.elements) {
    // The cast only fits a string literal to the member's type; nothing may be written through it.
    elements.push_back({e.type, e.length, e.signKind, const_cast<char*>(e.text)});
  }
  NumericEditMask mask{};
  mask.fillKind = c.fillKind;
  mask.outputLength = c.outputLength;
  mask.fractionDigits = c.fractionDigits;
  mask.minimumDigits = c.minimumDigits;
  mask.parenthesisFirst = c.parenthesisFirst;
  mask.decimalPoint = ".";
  mask.decimalPointLength = 1;
  mask.currency = "$";
  mask.currencyLength = 1;
  mask.elementCount = static_cast<int32_t>(elements.size());
  // The mask borrows the vector's storage, so the elements have to be complete by now and must
  // outlive the call.
  mask.elements = elements.data();
  // One guard byte on each side shows a write outside the field.
  std::string area(static_cast<size_t>(c.outputLength) + 2, '#');
  // Writing starts at the second byte: a 6-byte field gets an area of 8, and bytes 0 and 7 must
  // stay '#'.
  auto* out = reinterpret_cast<unsigned char*>(&area[1]);
  const unsigned char* result = nullptr;
  int32_t resultLength = 0;
  const std::string value = c.value;
  *status = vheditmask_format(reinterpret_cast<const unsigned char*>(value.data()),
                              static_cast<int32_t>(value.size()), &mask, nullptr, out,
                              c.outputLength, &result, &resultLength);
  // The answer has to be the caller's own buffer at its full width, even where the field is all
  // blanks.
  EXPECT_EQ(result, out) << c.what;
  EXPECT_EQ(resultLength, c.outputLength) << c.what;
  EXPECT_EQ(area.front(), '#') << c.what;
  EXPECT_EQ(area.back(), '#') << c.what;
  return area.substr(1, static_cast<size_t>(c.outputLength));
}

// P adds a column although its length is 0: Z2, N1, P, N2 is ZZ9V99 and fills 2 + 1 + 1 + 2 = 6
// bytes.
const Element Z2{kMaskSuppressed, 2, 0, nullptr};
const Element N1{kMaskDigits, 1, 0, nullptr};
const Element N2{kMaskDigits, 2, 0, nullptr};
const Element P{kMaskDecimalPoint, 0, 0, nullptr};

TEST(NumericEditMaskTest, ValuesAreWrittenThroughTheMask) {
  const int ok = kConversionSuccess;
  // Digits are matched to positions from the right. +123456 through ZZ9V99 has five positions for
  // six digits: 56 goes behind the point, 234 before it, and the leading 1 is lost, which the
  // overflow status reports although the field is still filled.
  const std::vector<MaskCase> cases = {
      // ZZ9V99
      {"zero keeps its fixed digits", {Z2, N1, P, N2}, 2, 6, 2, 3, 0, "+00000", "  0.00", ok},
      {"no sign element, no sign", {Z2, N1, P, N2}, 2, 6, 2, 3, 0, "-01250", " 12.50", ok},
      {"every position used", {Z2, N1, P, N2}, 2, 6, 2, 3, 0, "+98765", "987.65", ok},
      // ZZ9C
      {"CR for a negative value", {Z2, N1, {kMaskSign, 3, 0, nullptr}}, 2, 5, 0, 1, 0, "-005",
       "  5CR", ok},
      {"blanks for a positive one", {Z2, N1, {kMaskSign, 3, 0, nullptr}}, 2, 5, 0, 1, 0, "+005",
       "  5  ", ok},
      {"DB", {Z2, N1, {kMaskSign, 4, 0, nullptr}}, 2, 5, 0, 1, 0, "-120", "120DB", ok},
      // **9V99
      {"asterisks protect", {{kMaskProtected, 2, 0, nullptr}, N1, P, N2}, 3, 6, 2, 3, 0,
       "+00123", "**1.23", ok},
      // ZZVZZ
      {"zero without fixed digits is blank", {Z2, P, Z2}, 2, 5, 2, 0, 0, "+0000", "     ", ok},
      {"a fraction shows its digits", {Z2, P, Z2}, 2, 5, 2, 0, 0, "+0005", "  .05", ok},
      // PZZ9
      {"parentheses around a negative value", {{kMaskSign, 5, 0, nullptr}, Z2, N1}, 2, 5, 0, 1,
       1, "-007", "(  7)", ok},
      {"blanks around a positive one", {{kMaskSign, 5, 0, nullptr}, Z2, N1}, 2, 5, 0, 1, 1,
       "+007", "   7 ", ok},
      // ZZ9P: the parenthesis after the digits closes first, opens before the text
      {"trailing parenthesis sign", {Z2, N1, {kMaskSign, 5, 0, nullptr}}, 2, 5, 0, 1, 0, "-012",
       "( 12)", ok},
      // 999-
      {"trailing minus", {{kMaskDigits, 3, 0, nullptr}, {kMaskSign, 2, 0, nullptr}}, 1, 4, 0, 3,
       0, "-042", "042-", ok},
      {"leading plus", {{kMaskSign, 1, 0, nullptr}, {kMaskDigits, 3, 0, nullptr}}, 1, 4, 0, 3, 0,
       "+042", "+042", ok},
      // +++9: the sign floats to the left of the first digit
      {"floating sign", {{kMaskFloatingSign, 3, 1, nullptr}, N1}, 4, 4, 0, 1, 0, "-0012",
       " -12", ok},
      {"floating minus, positive value", {{kMaskFloatingSign, 3, 2, nullptr}, N1}, 4, 4, 0, 1, 0,
       "+0012", "  12", ok},
      // $$$9 with a floating currency symbol
      {"floating currency", {{kMaskFloatingCurrency, 3, 0, nullptr}, N1}, 5, 4, 0, 1, 0, "+0012",
       " $12", ok},
      {"fixed currency", {{kMaskCurrency, 0, 0, nullptr}, Z2, N1}, 2, 4, 0, 1, 0, "+003", "$  3",
       ok},
      // 999" neg": insertion text right of every digit shows only for a negative value
      {"text after the digits, negative", {{kMaskDigits, 3, 0, nullptr},
                                           {kMaskInsertion, 4, 0, " neg"}},
       1, 7, 0, 3, 0, "-001", "001 neg", ok},
      {"text after the digits, positive", {{kMaskDigits, 3, 0, nullptr},
                                           {kMaskInsertion, 4, 0, " neg"}},
       1, 7, 0, 3, 0, "+001", "001    ", ok},
      // 9,999: insertion between always-shown digits
      {"insertion between digits", {N1, {kMaskInsertion, 1, 0, ","}, {kMaskDigits, 3, 0, nullptr}},
       1, 5, 0, 4, 0, "+1234", "1,234", ok},
      {"insertion inside zero fill", {N1, {kMaskInsertion, 1, 0, ","}, {kMaskDigits, 3, 0, nullptr}},
       1, 5, 0, 4, 0, "+0007", "0,007", ok},
      // Z,ZZ9: a suppressed separator is a blank
      {"separator in suppressed digits", {{kMaskSuppressed, 1, 0, nullptr},
                                          {kMaskInsertion, 1, 0, ","}, Z2, N1},
       2, 5, 0, 1, 0, "+0042", "   42", ok},
      {"separator with digits on both sides", {{kMaskSuppressed, 1, 0, nullptr},
                                               {kMaskInsertion, 1, 0, ","}, Z2, N1},
       2, 5, 0, 1, 0, "+1042", "1,042", ok},
      // Digits with no place are cut on the left: a conversion overflow
      {"too many digits", {Z2, N1, P, N2}, 2, 6, 2, 3, 0, "+123456", "234.56",
       kConversionEditedOverflow},
  };
  for (const MaskCase& c : cases) {
    int status = 0;
    EXPECT_EQ(format(c, &status), c.expected) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
  }
}

}  // namespace TALVANE_UNITY_ID
