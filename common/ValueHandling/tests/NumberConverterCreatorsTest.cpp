// Number converters chosen through the converter creation for pairs of formats: the direct
// creators, the thru-digits creator and the path through an intermediate edited numeric text.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"

namespace TALVANE_UNITY_ID {

using Designation = std::function<void(ValueFormatCreatorImp&)>;

// The format is handed over to the unique_ptr and is used after the local creator is gone.
std::unique_ptr<ValueFormat> format(const Designation& designate) {
  ValueFormatCreatorImp creator;
  designate(creator);
  return std::unique_ptr<ValueFormat>(creator.getValueFormat());
}

// The decimal character comes first, then the grouping character. These objects have namespace
// scope, so the [=] lambdas below refer to them directly and copy only the function parameters.
EditedNumericFormattingOptionsImp pointAndComma(".", ",");
EditedNumericFormattingOptionsImp commaAndPoint(",", ".");

Designation packed(uint32_t length, int32_t scale) {
  return [=](ValueFormatCreatorImp& c) { c.designatePackedDecimal(length, scale); };
}
Designation leadingSeparate(uint32_t length) {
  return [=](ValueFormatCreatorImp& c) {
    c.designatePlainDecimalSeparateSign(length, false, kEncodingLocal);
  };
}
Designation unsignedDecimal(uint32_t length) {
  return [=](ValueFormatCreatorImp& c) { c.designatePlainDecimalUnsigned(length, kEncodingLocal); };
}
Designation freeText(uint32_t maximum) {
  return [=](ValueFormatCreatorImp& c) {
    c.designateVariableEditedNumeric(pointAndComma, maximum, kEncodingLocal);
  };
}
Designation fixedText(uint32_t length, int32_t integers, int32_t fractions) {
  return [=](ValueFormatCreatorImp& c) {
    c.designateEditedNumericWithDigits(pointAndComma, length, integers, fractions, 2,
                                       kEncodingLocal);
  };
}
// With the default scale of 0 the stored integer is the value itself; scale 2 makes a stored 125
// mean 1.25.
Designation binary(uint32_t length, bool isSigned, int32_t scale = 0, int32_t precision = 0) {
  return [=](ValueFormatCreatorImp& c) { c.designateBinaryInteger(length, isSigned, scale, precision); };
}
Designation bigEndian(uint32_t length, bool isSigned) {
  return [=](ValueFormatCreatorImp& c) { c.designateBigEndianBinaryInteger(length, isSigned); };
}
Designation floating(uint32_t length) {
  return [=](ValueFormatCreatorImp& c) { c.designateBinaryFloat(length); };
}
Designation oracle() {
  return [](ValueFormatCreatorImp& c) { c.designateOracleNumber(); };
}
Designation internalText(uint32_t maximum) {
  return [=](ValueFormatCreatorImp& c) { c.designateInternalEN(maximum); };
}
Designation scientific(uint32_t maximum) {
  return [=](ValueFormatCreatorImp& c) {
    c.designateVariableScientificNotation(maximum, kEncodingLocal);
  };
}

// sourceLength is what the converter left in its by-reference argument, which can be less than the
// length passed in.
struct Result {
  ConversionStatus status;
  std::string bytes;
  uint32_t sourceLength;
};

// Creates both formats, asks for a converter and runs it once. The capacity is given separately
// from the target format and must not exceed the 400 bytes of the buffer.
Result convert(const Designation& from, const std::string& source, const Designation& to,
               uint32_t capacity) {
  auto s = format(from);
  auto t = format(to);
  std::unique_ptr<ValueFormatConverter> converter(createValueFormatConverter(nullptr, *s, *t));
  EXPECT_NE(converter, nullptr);
  // EXPECT_NE records the failure but goes on, so this return is what prevents a null dereference
  // below.
  if (!converter) return {-1, "", 0};
  unsigned char target[400];
  std::memset(target, '#', sizeof target);
  uint32_t sourceLength = static_cast<uint32_t>(source.size());
  uint32_t targetLength = capacity;
  Result r;
  r.status = converter->convert(source.data(), sourceLength, target, targetLength);
  r.bytes.assign(reinterpret_cast<char*>(target), targetLength);
  r.sourceLength = sourceLength;
  return r;
}

// Gives the value's bytes as they lie in memory, so the expected strings depend on the host's byte
// order.
template <class T>
std::string bytesOf(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T valueOf(const std::string& bytes) {
  T value;
  // Copies the bytes because string data need not be aligned for T; the string must hold at least
  // sizeof(T) bytes.
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

bool processUsesPoint() {
  const LocaleConventions* c = getProcessNumericConventions();
  return std::string(c->decimalPoint) == "." && c->thousandsSeparatorLength == 0;
}

// Covers rounding, overflow and lost signs between decimal forms. -12.3 into three digits gives
// "-012" and an inexact status because the fraction is dropped.
TEST(NumberConverterChain, DecimalFormsGoThroughDigits) {
  Result r = convert(packed(2, 1), "\x12\x3D", leadingSeparate(4), 4);
  EXPECT_EQ(r.bytes, "-012");
  EXPECT_EQ(r.status, ConversionInexact);
  r = convert(packed(4, 2), "\x01\x23\x45\x6C", freeText(20), 20);
  EXPECT_EQ(r.bytes, "1234.56");
  EXPECT_EQ(r.status, ConversionOk);
  // -12.5 rounds away from zero to 13. The target has no sign, and that loss is the status
  // reported, not the rounding.
  r = convert(freeText(20), "-12.5", unsignedDecimal(3), 3);
  EXPECT_EQ(r.bytes, "013");
  EXPECT_EQ(r.status, ConversionSignLost);
  // Overflow keeps the low digits: 1234 in three positions becomes 234.
  r = convert(unsignedDecimal(4), "1234", unsignedDecimal(3), 3);
  EXPECT_EQ(r.bytes, "234");
  EXPECT_EQ(r.status, ConversionOverflow);
  // The comma of the source is skipped as grouping, the third decimal is rounded away, and the 7
  // characters are padded in front to 8.
  r = convert(freeText(20), "1,234.567", fixedText(8, 4, 2), 8);
  EXPECT_EQ(r.bytes, " 1234.57");
  EXPECT_EQ(r.status, ConversionInexact);
  // Each text side brings its own decimal and grouping characters into the converter.
  auto commaText = [](ValueFormatCreatorImp& c) {
    c.designateEditedNumericWithDigits(commaAndPoint, 9, 5, 2, 2, kEncodingLocal);
  };
  r = convert(commaText, "  1.234,5", packed(3, 1), 3);
  EXPECT_EQ(r.bytes, "\x12\x34\x5C");
  EXPECT_EQ(r.status, ConversionOk);
  // Writing uses the decimal comma but puts in no grouping point, and the one decimal digit is
  // filled up to two.
  r = convert(packed(3, 1), "\x12\x34\x5D", commaText, 9);
  EXPECT_EQ(r.bytes, " -1234,50");
  EXPECT_EQ(r.status, ConversionOk);
}

TEST(NumberConverterChain, MachineTypesAndBinaryIntegers) {
  // The low byte of the two's complement value is kept: -300 + 512 = 212.
  Result r = convert(binary(2, true), bytesOf<int16_t>(-300), binary(1, false), 1);
  EXPECT_EQ(static_cast<unsigned char>(r.bytes[0]), 212);
  EXPECT_EQ(r.status, ConversionSignLost);
  // The source is above the int32 maximum by a fraction only, yet that counts as overflow, with
  // the maximum stored.
  r = convert(floating(8), bytesOf(2147483647.3), binary(4, true), 4);
  EXPECT_EQ(valueOf<int32_t>(r.bytes), 2147483647);
  EXPECT_EQ(r.status, ConversionOverflow);
  r = convert(freeText(20), "  -12.5", binary(4, true), 4);
  EXPECT_EQ(valueOf<int32_t>(r.bytes), -13);
  EXPECT_EQ(r.status, ConversionInexact);
  // Text into an integer wraps where it overflows: 300 - 256 = 44. Below, 2^64 wraps to 0 in the
  // same way.
  r = convert(freeText(20), "300", binary(1, false), 1);
  EXPECT_EQ(static_cast<unsigned char>(r.bytes[0]), 44);
  EXPECT_EQ(r.status, ConversionOverflow);
  r = convert(freeText(30), "18446744073709551616", binary(8, false), 8);
  EXPECT_EQ(valueOf<uint64_t>(r.bytes), 0u);
  EXPECT_EQ(r.status, ConversionOverflow);
  // Scale 2 stores hundredths: 12.345 is 1234.5 of them, rounded to 1235.
  r = convert(freeText(20), "12.345", binary(4, true, 2, 5), 4);
  EXPECT_EQ(valueOf<int32_t>(r.bytes), 1235);
  EXPECT_EQ(r.status, ConversionInexact);
  // The expected bytes are spelled out low byte first, so this check assumes a little-endian host.
  // The explicit lengths keep the zero bytes in the strings.
  r = convert(bigEndian(2, true), std::string("\x00\x05", 2), binary(4, true), 4);
  EXPECT_EQ(r.bytes, std::string("\x05\x00\x00\x00", 4));
  r = convert(binary(4, true), bytesOf<int32_t>(1), bigEndian(4, true), 4);
  EXPECT_EQ(r.bytes, std::string("\x00\x00\x00\x01", 4));
}

TEST(NumberConverterChain, FloatsOracleNumbersAndText) {
  Result r = convert(freeText(20), "1,000.5", floating(8), 8);
  EXPECT_EQ(valueOf<double>(r.bytes), 1000.5);
  // Comparing the bit pattern shows that the result is the largest finite float and not infinity.
  r = convert(freeText(500), std::string(400, '9'), floating(4), 4);
  EXPECT_EQ(valueOf<uint32_t>(r.bytes), 0x7F7FFFFFu);
  EXPECT_EQ(r.status, ConversionOverflow);
  // The first byte counts the 4 that follow. After the exponent byte come base-100 digits stored
  // plus one: 2, 24 and 51 mean 1, 23 and 50, which is 123.50. The field is filled to 22 bytes,
  // but only the 5 in use are reported as read.
  std::string number("\x04\xC2\x02\x18\x33", 5);
  number.resize(22, '\0');
  r = convert(oracle(), number, floating(8), 8);
  EXPECT_EQ(valueOf<double>(r.bytes), 123.5);
  EXPECT_EQ(r.sourceLength, 5u);
  // The magnitude of the smallest int64 does not fit in an int64, so simply negating the value
  // would overflow.
  r = convert(binary(8, true), bytesOf(std::numeric_limits<int64_t>::min()), freeText(40), 40);
  EXPECT_EQ(r.bytes, "-9223372036854775808");
  r = convert(binary(4, true), bytesOf<int32_t>(42), fixedText(9, 5, 2), 9);
  EXPECT_EQ(r.bytes, "    42.00");
  // 1e300 has 301 digits before the point. Only the first 17 are compared, about as many as a
  // double can determine.
  r = convert(floating(8), bytesOf(1e300), freeText(400), 400);
  EXPECT_EQ(r.bytes.size(), 301u);
  EXPECT_EQ(r.bytes.substr(0, 17), "10000000000000000");
  r = convert(binary(4, true, 2), bytesOf<int32_t>(-1234), freeText(20), 20);
  EXPECT_EQ(r.bytes, "-12.34");
}

TEST(NumberConverterChain, InternalFormScientificNotationAndOracleTargets) {
  // The texts below are written with '.' and no grouping, so the test runs only where the process
  // conventions agree with that.
  if (!processUsesPoint()) GTEST_SKIP() << "needs a process locale with '.' and no grouping";
  EditedNumericFormattingOptionsImp process(".", "");
  auto processText = [&](uint32_t maximum) -> Designation {
    // The options object is captured by reference, so it must outlive each designation made from
    // it.
    return [=, &process](ValueFormatCreatorImp& c) {
      c.designateVariableEditedNumeric(process, maximum, kEncodingLocal);
    };
  };
  // The leading blank and zeros disappear, but the trailing zeros of the fraction stay: 123400
  // follows the three-byte prefix.
  Result r = convert(processText(20), " -0012.3400", internalText(20), 20);
  EXPECT_EQ(r.bytes, std::string("\x00\x00\x02", 3) + "123400");
  r = convert(floating(8), bytesOf(12345.678), scientific(30), 30);
  EXPECT_EQ(r.bytes, "1.2345678E4");
  // Overflow from scientific notation gives infinity, unlike the plain text above, which stops at
  // the largest finite float.
  r = convert(scientific(10), "1e999", floating(8), 8);
  EXPECT_EQ(valueOf<double>(r.bytes), std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.status, ConversionOverflow);
  // Scientific notation into an integer goes through a double.
  r = convert(scientific(10), "-2.5E2", binary(4, true), 4);
  EXPECT_EQ(valueOf<int32_t>(r.bytes), -250);
  // The digits 1, 23 and 45 are stored plus one as 02, 18 and 2E hex. The target length comes back
  // as 5 although 22 bytes were offered.
  r = convert(processText(20), "123.45", oracle(), 22);
  EXPECT_EQ(r.bytes, std::string("\x04\xC2\x02\x18\x2E", 5));
  // Negative numbers invert the exponent byte, C2 to 3D, and store each base-100 digit as 101
  // minus the digit: 1 gives 100 (64 hex) and 23 gives 78 (4E hex). A closing byte of 102 (66 hex)
  // follows.
  r = convert(binary(4, true), bytesOf<int32_t>(-123), oracle(), 22);
  EXPECT_EQ(r.bytes, std::string("\x04\x3D\x64\x4E\x66", 5));
}

TEST(NumberConverterChain, ThroughAnIntermediateText) {
  // A float source: the text's inexact status is not reported.
  Result r = convert(floating(8), bytesOf(1.25), packed(2, 1), 2);
  EXPECT_EQ(r.bytes, "\x01\x3C");
  EXPECT_EQ(r.status, ConversionOk);
  // A scaled binary integer gets no direct converter and keeps the status.
  r = convert(binary(4, true, 2), bytesOf<int32_t>(125), packed(2, 1), 2);
  EXPECT_EQ(r.bytes, "\x01\x3C");
  EXPECT_EQ(r.status, ConversionInexact);
  r = convert(binary(4, true, 2), bytesOf<int32_t>(125), unsignedDecimal(3), 3);
  EXPECT_EQ(r.bytes, "001");
  EXPECT_EQ(r.status, ConversionInexact);
  // -123.45 loses its fraction on the way into an unscaled integer, leaving -123 and an inexact
  // status.
  r = convert(packed(3, 2), "\x12\x34\x5D", binary(4, true), 4);
  EXPECT_EQ(valueOf<int32_t>(r.bytes), -123);
  EXPECT_EQ(r.status, ConversionInexact);
}

}  // namespace TALVANE_UNITY_ID
