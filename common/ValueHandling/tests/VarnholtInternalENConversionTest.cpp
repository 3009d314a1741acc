// The engine's internal edited-numeric form: parse, writing back as text, and the fraction
// routines.
#include <clocale>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/VarnholtInternalENConversion.h"

namespace TALVANE_UNITY_ID {

// The internal value as "S N digits", S the sign byte and N the integer digit count.
std::string describe(const unsigned char* value, uint32_t length) {
  // The count is stored in two bytes, high byte first, so the bytes 1, 0, 4 print as "1 4 ".
  std::string out = std::to_string(value[0]) + " " + std::to_string(value[1] << 8 | value[2]) + " ";
  // Everything after the three header bytes is digits, integer and fraction run together. The
  // length must be at least 3, because the subtraction is unsigned and would wrap.
  out.append(reinterpret_cast<const char*>(value + 3), length - 3);
  return out;
}

std::pair<std::string, ConversionStatus> parse(const std::string& text) {
  EditedNumericToVarnholtInternalENConverter converter;
  unsigned char target[64];
  uint32_t sourceLength = static_cast<uint32_t>(text.size());
  // Goes in as the room available and comes back as the length written.
  uint32_t targetLength = sizeof target;
  ConversionStatus status = converter.convert(text.data(), sourceLength, target, targetLength);
  // A refused text still leaves the three header bytes of an empty value, so describe can print
  // the target whatever the status is.
  return {describe(target, targetLength), status};
}

// The counterpart of describe. Sign 0 is negative and 1 is not. The number of fraction digits is
// stored nowhere: it is the total length less the header and the integer digits.
std::string value(unsigned char sign, const std::string& integer, const std::string& fraction) {
  std::string v;
  v += static_cast<char>(sign);
  v += static_cast<char>(integer.size() >> 8);
  v += static_cast<char>(integer.size() & 0xFF);
  return v + integer + fraction;
}

TEST(InternalEditedNumeric, TextIsParsedIntoTheInternalForm) {
  // The form is read under the process locale's decimal point and separator.
  const LocaleConventions* process = getProcessNumericConventions();
  // The expected results hold only for these conventions. With a comma as separator, for instance,
  // "1,234.5" would no longer have to be invalid.
  if (std::string(process->decimalPoint) != "." || process->thousandsSeparatorLength != 0) {
    GTEST_SKIP() << "needs a process locale with '.' and no grouping";
  }
  // Leading blanks and zeros go, but fraction zeros stay: " -0012.3400" becomes sign 0, two
  // integer digits and 12 followed by 3400. A zero loses its minus yet keeps its two fraction
  // digits. Blanks are accepted in front and refused behind. Empty and invalid texts leave the
  // same value, so only the status separates them.
  struct Case {
    const char* text;
    const char* internal;
    ConversionStatus status;
  } cases[] = {
      {" -0012.3400", "0 2 123400", ConversionOk},
      {"-0.00", "1 0 00", ConversionOk},
      {"+7", "1 1 7", ConversionOk},
      {"", "1 0 ", ConversionOk},
      {"   ", "1 0 ", ConversionOk},
      {"12 ", "1 0 ", ConversionInvalid},
      {"1,234.5", "1 0 ", ConversionInvalid},
      {"1.2.3", "1 0 ", ConversionInvalid},
      {"-.5", "0 0 5", ConversionOk},
  };
  for (const Case& c : cases) {
    auto [internal, status] = parse(c.text);
    EXPECT_EQ(internal, c.internal) << '"' << c.text << '"';
    EXPECT_EQ(status, c.status) << '"' << c.text << '"';
  }
  // A target too short for the digits is refused without writing beyond it.
  EditedNumericToVarnholtInternalENConverter converter;
  // The sixth byte lies just past the 5 that are offered, and its 0xEE shows whether the converter
  // wrote too far.
  unsigned char small[6] = {0, 0, 0, 0, 0, 0xEE};
  uint32_t sourceLength = 4, targetLength = 5;
  EXPECT_EQ(converter.convert("1234", sourceLength, small, targetLength), ConversionOverflow);
  // Four digits and the header need 7 bytes. On overflow the bare header remains, with no partial
  // digits.
  EXPECT_EQ(targetLength, 3u);
  EXPECT_EQ(small[5], 0xEE);
}

TEST(InternalEditedNumeric, InternalValuesAreWrittenAsText) {
  VarnholtInternalENToEditedNumericConverter converter;
  // These options belong to the converter and are changed in place, so each setting holds for all
  // later conversions.
  auto* options = static_cast<EditedNumericEncodingOptions*>(
      converter.getConversionInfo()->getEncodingOptions());
  // Set explicitly so that the expected texts do not depend on the locale of the process.
  options->decimalCharacter = '.';
  // A value without integer digits gets a 0 in front of the point, and one without any digits is
  // written as "0". Fraction zeros are written as stored.
  struct Case {
    std::string internal;
    const char* text;
  } cases[] = {
      {value(0, "", "5"), "-0.5"},
      {value(1, "1234", "50"), "1234.50"},
      {value(1, "", ""), "0"},
  };
  for (const Case& c : cases) {
    char target[16];
    uint32_t sourceLength = static_cast<uint32_t>(c.internal.size());
    // Has to be set again for each row because convert replaces the room with the length used.
    uint32_t targetLength = sizeof target;
    EXPECT_EQ(converter.convert(c.internal.data(), sourceLength, target, targetLength),
              ConversionOk);
    EXPECT_EQ(std::string(target, targetLength), c.text);
  }
  // Follows the loop because the fixed layout stays in force from here on. The field is 8 wide
  // with one fraction digit, so 12.345 is right-aligned as 12.3, and the lost digits turn the
  // status to inexact.
  options->setFixedLayout(8, 4, 1);
  char target[8];
  std::string internal = value(1, "12", "345");
  uint32_t sourceLength = static_cast<uint32_t>(internal.size());
  uint32_t targetLength = 8;
  EXPECT_EQ(converter.convert(internal.data(), sourceLength, target, targetLength),
            ConversionInexact);
  EXPECT_EQ(std::string(target, 8), "    12.3");
}

TEST(InternalEditedNumeric, FractionRoutinesRoundTrimAndPad) {
  // The count is the number of digits to remove from the end. A carry may lengthen the integer
  // part: 99.9 less one digit becomes 100 with three integer digits, and .95 becomes 1.0, keeping
  // its remaining fraction digit as 0.
  struct Drop {
    std::string internal;
    uint32_t count;
    std::string result;
  } drops[] = {
      {value(1, "99", "9"), 1, value(1, "100", "")},
      {value(1, "", "95"), 1, value(1, "1", "0")},
      {value(1, "", "5"), 1, value(1, "1", "")},
      {value(1, "1", "24"), 1, value(1, "1", "2")},
  };
  for (const Drop& d : drops) {
    unsigned char buffer[16] = {};
    std::memcpy(buffer, d.internal.data(), d.internal.size());
    uint32_t length = static_cast<uint32_t>(d.internal.size());
    // Works in place and updates the length, which is then compared together with the digits.
    dropInternalENDigitsRounded(buffer, length, d.count);
    EXPECT_EQ(describe(buffer, length), describe(reinterpret_cast<const unsigned char*>(d.result.data()),
                                                 static_cast<uint32_t>(d.result.size())));
  }
  // k is the number of fraction digits wanted. 1.5 is padded to 1.500, and 1.235 rounds half up to
  // 1.24. Rounding goes by magnitude, so -9.96 becomes -10.0.
  struct Set {
    std::string internal;
    int32_t k;
    std::string result;
  } sets[] = {
      {value(1, "1", "5"), 3, value(1, "1", "500")},
      {value(1, "1", "2345"), 2, value(1, "1", "23")},
      {value(1, "1", "235"), 2, value(1, "1", "24")},
      {value(0, "9", "96"), 1, value(0, "10", "0")},
  };
  for (const Set& s : sets) {
    unsigned char buffer[16] = {};
    std::memcpy(buffer, s.internal.data(), s.internal.size());
    uint32_t length = static_cast<uint32_t>(s.internal.size());
    setInternalENFractionDigits(s.k, buffer, length, sizeof buffer);
    EXPECT_EQ(describe(buffer, length), describe(reinterpret_cast<const unsigned char*>(s.result.data()),
                                                 static_cast<uint32_t>(s.result.size())));
  }
  unsigned char buffer[16];
  std::string v = value(1, "1", "500");
  std::memcpy(buffer, v.data(), v.size());
  uint32_t length = static_cast<uint32_t>(v.size());
  // The first argument is the number of fraction digits that must remain. With 3 the value 1.500
  // stays whole; with 1 both zeros go.
  trimInternalENFractionZeros(3, buffer, length);
  EXPECT_EQ(length, v.size());
  trimInternalENFractionZeros(1, buffer, length);
  EXPECT_EQ(describe(buffer, length), "1 1 15");
  // Padding stops at the largest allowed length.
  v = value(1, "1", "5");
  std::memcpy(buffer, v.data(), v.size());
  length = static_cast<uint32_t>(v.size());
  // 1.5 takes 5 bytes and the limit is 7, so two of the four zeros asked for are added, giving
  // 1.500.
  setInternalENFractionDigits(5, buffer, length, 7);
  EXPECT_EQ(describe(buffer, length), "1 1 1500");
}

}  // namespace TALVANE_UNITY_ID
