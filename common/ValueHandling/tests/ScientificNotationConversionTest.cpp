// Scientific notation to and from floats, and from edited numeric text.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/ScientificNotationConversion.h"

namespace TALVANE_UNITY_ID {

using Result = std::pair<std::string, ConversionStatus>;

// Drives the scientific notation converters in both directions and compares text or value together
// with the status. write and fromText set the layout through the converter's conversion info
// before they call convert, and return as many characters as convert reports. The float cases rely
// on the process locale and are skipped unless this function finds a '.' and no grouping. fromText
// sets its own separators, so the edited numeric cases need no such guard.
bool processUsesPoint() {
  const LocaleConventions* c = getProcessNumericConventions();
  return std::string(c->decimalPoint) == "." && c->thousandsSeparatorLength == 0;
}

// length is the field width asked for in the conversion info, while capacity is the room offered
// to convert; capacity must not exceed the 48 bytes of target.
template <class F>
Result write(F value, bool fixed, uint32_t length, uint32_t capacity = 40) {
  BuiltInCFloatTypeToScientificNotationConverter<F> converter;
  // The cast is unchecked, so the type named here must be the one this converter really returns.
  auto* info = static_cast<BuiltInCFloatTypeToScientificNotationConversionInfo*>(
      converter.getConversionInfo());
  info->fixedLength = fixed;
  info->length = length;
  char target[48];
  uint32_t sourceLength = sizeof value;
  uint32_t targetLength = capacity;
  ConversionStatus status = converter.convert(&value, sourceLength, target, targetLength);
  return {std::string(target, targetLength), status};
}

Result fromText(const std::string& text, bool fixed, uint32_t length) {
  EditedNumericToScientificNotationConverter converter;
  auto* info = static_cast<EditedNumericToScientificNotationConversionersionInfo*>(
      converter.getConversionInfo());
  // Sets '.' as the decimal point and ',' as the grouping mark, which lets "-1,234.5" be read
  // under any process locale.
  info->setCharacters(".", 1, ",", 1);
  info->fixedLength = fixed;
  info->length = length;
  char target[48];
  uint32_t sourceLength = static_cast<uint32_t>(text.size());
  uint32_t targetLength = 40;
  ConversionStatus status = converter.convert(text.data(), sourceLength, target, targetLength);
  return {std::string(target, targetLength), status};
}

template <class F>
std::pair<F, ConversionStatus> read(const std::string& text) {
  ScientificNotationToBuiltInCFloatTypeConverter<F> converter;
  // No case expects 7, so a converter that fails without storing a result is noticed.
  F value = 7;
  uint32_t sourceLength = static_cast<uint32_t>(text.size());
  uint32_t targetLength = sizeof value;
  ConversionStatus status = converter.convert(text.data(), sourceLength, &value, targetLength);
  return {value, status};
}

// The text has no plus sign or padding in the exponent and leaves out an exponent of 0. If it is
// too long for the field, mantissa digits are cut, not rounded: 1.2345678E4 in eight places is
// 1.2345E4, and in three 1E4. When not even that fits, a zero is written with ConversionOverflow.
// Fixed fields are filled with blanks on the left.
TEST(ScientificNotationConverters, FloatsAreWrittenAndFitted) {
  if (!processUsesPoint()) GTEST_SKIP() << "needs a process locale with '.' and no grouping";
  EXPECT_EQ(write<double>(12345.678, false, 0), Result("1.2345678E4", ConversionOk));
  EXPECT_EQ(write<double>(0.00123, false, 0), Result("1.23E-3", ConversionOk));
  EXPECT_EQ(write<double>(-0.0, false, 0), Result("0", ConversionOk));
  EXPECT_EQ(write<double>(1e300, false, 0), Result("1.0000000000000001E300", ConversionOk));
  EXPECT_EQ(write<double>(1.23456789012345678e17, false, 0),
            Result("1.2345678901234568E17", ConversionOk));
  EXPECT_EQ(write<double>(0.9999999999999999, false, 0), Result("1", ConversionOk));
  EXPECT_EQ(write<float>(0.1f, false, 0), Result("1E-1", ConversionOk));
  EXPECT_EQ(write<double>(std::numeric_limits<double>::quiet_NaN(), false, 0),
            Result("NaN", ConversionOk));
  EXPECT_EQ(write<double>(-std::numeric_limits<double>::infinity(), false, 0),
            Result("-INF", ConversionOk));
  EXPECT_EQ(write<double>(12345.678, true, 8), Result("1.2345E4", ConversionOverflow));
  EXPECT_EQ(write<double>(12345.678, true, 3), Result("1E4", ConversionOverflow));
  EXPECT_EQ(write<double>(12345.678, true, 2), Result(" 0", ConversionOverflow));
  EXPECT_EQ(write<double>(-250.0, true, 8), Result("  -2.5E2", ConversionOk));
  EXPECT_EQ(write<double>(std::numeric_limits<double>::quiet_NaN(), true, 2),
            Result(" 0", ConversionOverflow));
  // A variable target shorter than the text keeps what fits.
  EXPECT_EQ(write<double>(12345.678, false, 0, 4), Result("1.23", ConversionOverflow));
}

// Leading blanks are accepted, a trailing one makes the text invalid, and empty text is 0. Too
// large a value becomes infinity for double but the largest finite value for float, so "INF" is
// ConversionOk for double and overflows for float.
TEST(ScientificNotationConverters, TextIsReadIntoFloats) {
  if (!processUsesPoint()) GTEST_SKIP() << "needs a process locale with '.' and no grouping";
  EXPECT_EQ(read<double>("1.5 "), std::make_pair(0.0, ConversionInvalid));
  EXPECT_EQ(read<double>("  -INF"),
            std::make_pair(-std::numeric_limits<double>::infinity(), ConversionOk));
  EXPECT_EQ(read<double>("1e999"),
            std::make_pair(std::numeric_limits<double>::infinity(), ConversionOverflow));
  EXPECT_EQ(read<double>("1e-999"), std::make_pair(0.0, ConversionOk));
  EXPECT_EQ(read<double>(""), std::make_pair(0.0, ConversionOk));
  EXPECT_EQ(read<double>("-2.5E2"), std::make_pair(-250.0, ConversionOk));
  EXPECT_EQ(read<float>("1e39"), std::make_pair(std::numeric_limits<float>::max(), ConversionOverflow));
  EXPECT_EQ(read<float>("INF"), std::make_pair(std::numeric_limits<float>::max(), ConversionOverflow));
  auto tiny = read<float>("-1e-40");
  EXPECT_EQ(tiny.second, ConversionOk);
  EXPECT_EQ(tiny.first, 0.0f);
  // -0.0f compares equal to 0.0f, so the dropped sign has to be checked separately.
  EXPECT_FALSE(std::signbit(tiny.first));
}

// The mantissa is rounded to 17 digits with ConversionOk: eighteen 9s carry over into 1E18. A
// requested length cuts mantissa digits but keeps the exponent, even when the field is variable.
// When nothing fits, a fixed field gets " 0" and a variable one "0".
TEST(ScientificNotationConverters, EditedNumericTextIsComposed) {
  EXPECT_EQ(fromText("0.000", false, 30), Result("0", ConversionOk));
  EXPECT_EQ(fromText("123456789012345678901", false, 30),
            Result("1.2345678901234568E20", ConversionOk));
  EXPECT_EQ(fromText(std::string(18, '9'), false, 30), Result("1E18", ConversionOk));
  EXPECT_EQ(fromText("-1,234.5", true, 10), Result(" -1.2345E3", ConversionOk));
  EXPECT_EQ(fromText("12345.678", false, 8), Result("1.2345E4", ConversionOverflow));
  EXPECT_EQ(fromText("12345.678", true, 2), Result(" 0", ConversionOverflow));
  EXPECT_EQ(fromText("12345.678", false, 2), Result("0", ConversionOverflow));
  EXPECT_EQ(fromText("12a", false, 10), Result("0", ConversionInvalid));
}

}  // namespace TALVANE_UNITY_ID
