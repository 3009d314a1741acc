// Binary float targets and the byte-order wrappers.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/ValueHandling/BinaryFloatConversion.h"
#include "common/ValueHandling/BinaryIntegerNativeToBigEndianConverter.h"

namespace {

// Runs one text through a new converter, with a point as the decimal character and a comma for
// grouping. The value starts at 7, which no case expects, so a converter that left its target
// alone would show. The value is returned with every status, because the tests also check what is
// stored on invalid and overflowing input.
std::pair<double, ConversionStatus> readDouble(const std::string& text) {
  EditedNumericToBuiltInCFloatTypeConverter<double> converter;
  auto* options = dynamic_cast<EditedNumericDecodingOptions*>(
      converter.getConversionInfo()->getDecodingOptions());
  options->setCharacters(".", 1, ",", 1);
  double value = 7;
  uint32_t sourceLength = static_cast<uint32_t>(text.size());
  uint32_t targetLength = 8;
  ConversionStatus status = converter.convert(text.data(), sourceLength, &value, targetLength);
  return {value, status};
}

// The float twin of readDouble; the target length is 4, the size of the float that receives the
// result.
std::pair<float, ConversionStatus> readFloat(const std::string& text) {
  EditedNumericToBuiltInCFloatTypeConverter<float> converter;
  auto* options = dynamic_cast<EditedNumericDecodingOptions*>(
      converter.getConversionInfo()->getDecodingOptions());
  options->setCharacters(".", 1, ",", 1);
  float value = 7;
  uint32_t sourceLength = static_cast<uint32_t>(text.size());
  uint32_t targetLength = 4;
  ConversionStatus status = converter.convert(text.data(), sourceLength, &value, targetLength);
  return {value, status};
}

// Copies the bytes instead of casting the pointer, which would break the aliasing rules. Comparing
// bits separates +0 from -0 and the largest finite float from infinity.
uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

}  // namespace

TEST(BinaryFloatTargets, EditedNumericTextIntoDoubles) {
  // The rows with 307 zeros sit around the smallest normal double. 307 zeros and then 3 make
  // 3e-308, which is stored; the same zeros and then 1 make 1e-308, which is below the limit and
  // gives 0 with an overflow status. Text whose digits are all zero, however long, is a plain zero
  // with an ok status.
  struct Case {
    std::string text;
    double value;
    ConversionStatus status;
  } cases[] = {
      {"1.5", 1.5, ConversionOk},
      {"-0", 0.0, ConversionOk},
      {"", 0.0, ConversionOk},
      {"-", 0.0, ConversionOk},
      {".", 0.0, ConversionOk},
      {"1,000.5", 1000.5, ConversionOk},
      {"1.000,5", 0.0, ConversionInvalid},
      {"1e5", 0.0, ConversionInvalid},
      {"1.5 ", 0.0, ConversionInvalid},
      {"  -123456789012.25", -123456789012.25, ConversionOk},
      {"0." + std::string(307, '0') + "1", 0.0, ConversionOverflow},
      {"0." + std::string(307, '0') + "3", 3e-308, ConversionOk},
      {"0." + std::string(400, '0'), 0.0, ConversionOk},
      {"0.1" + std::string(307, '0'), 0.1, ConversionOk},
      {"0." + std::string(307, '0') + "22250738585072014", 2.2250738585072014e-308, ConversionOk},
      {"0." + std::string(307, '0') + "2225073858507201", 0.0, ConversionOverflow},
      {std::string(400, '9'), std::numeric_limits<double>::infinity(), ConversionOverflow},
      {"-" + std::string(400, '9'), -std::numeric_limits<double>::infinity(), ConversionOverflow},
  };
  for (const Case& c : cases) {
    auto [value, status] = readDouble(c.text);
    EXPECT_EQ(status, c.status) << c.text.substr(0, 40);
    // Infinity needs the exact comparison: EXPECT_DOUBLE_EQ accepts neighbours a few representable
    // steps apart, so the largest finite double would pass for infinity.
    if (std::isinf(c.value)) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text.substr(0, 40);
    }
    // -0.0 equals 0.0, so only the sign bit shows that "-0" and "-" must give a positive zero.
    if (c.value == 0) {
      EXPECT_FALSE(std::signbit(value)) << c.text.substr(0, 40);
    }
  }
}

// Out-of-range text stops at the largest finite float, keeping its sign, where the double
// converter gives infinity.
TEST(BinaryFloatTargets, EditedNumericTextIntoFloatsNarrows) {
  auto big = readFloat(std::string(400, '9'));
  EXPECT_EQ(bitsOf(big.first), 0x7F7FFFFFu);
  EXPECT_EQ(big.second, ConversionOverflow);
  auto negative = readFloat("-" + std::string(400, '9'));
  EXPECT_EQ(bitsOf(negative.first), 0xFF7FFFFFu);
  // This is 1e-39, below the smallest normal float of about 1.18e-38. It becomes +0 with an ok
  // status, whereas a double that is too small reports an overflow.
  auto tiny = readFloat("0." + std::string(38, '0') + "1");
  EXPECT_EQ(bitsOf(tiny.first), 0u);
  EXPECT_EQ(tiny.second, ConversionOk);
  // This is 3.5e38, just over the float maximum of about 3.4e38, so the limit is checked close up
  // and not only with 400 digits.
  auto above = readFloat("35" + std::string(37, '0'));
  EXPECT_EQ(bitsOf(above.first), 0x7F7FFFFFu);
  EXPECT_EQ(above.second, ConversionOverflow);
  EXPECT_EQ(readFloat("1,000.5").first, 1000.5f);
}

TEST(BinaryFloatTargets, BinaryIntegersAndOracleNumbersIntoFloats) {
  struct Case {
    bool isSigned;
    // The lowest byte comes first, and the length is free: three FF bytes are a signed -1. Eight
    // FF bytes unsigned are 2^64 - 1, which a double cannot hold, so the expected value is the
    // rounded 2^64. Zero bytes must be added by count, since a string built from a literal ends at
    // its first zero.
    std::string bytes;
    double value;
  } cases[] = {
      {true, "\xFF\xFF\xFF", -1.0},
      {false, std::string(8, '\xFF'), 18446744073709551616.0},
      {true, std::string(7, '\0') + "\x80", -9223372036854775808.0},
      {false, "\x80", 128.0},
      {true, "\x80", -128.0},
  };
  for (const Case& c : cases) {
    double value = 0;
    uint32_t sourceLength = static_cast<uint32_t>(c.bytes.size());
    uint32_t targetLength = 8;
    if (c.isSigned) {
      BinaryIntegerToFloatConverter<SignedBinaryIntegerKind> converter;
      EXPECT_EQ(converter.convert(c.bytes.data(), sourceLength, &value, targetLength), ConversionOk);
    } else {
      BinaryIntegerToFloatConverter<UnsignedBinaryIntegerKind> converter;
      EXPECT_EQ(converter.convert(c.bytes.data(), sourceLength, &value, targetLength), ConversionOk);
    }
    EXPECT_EQ(value, c.value);
  }
  BinaryIntegerToFloatConverter<SignedBinaryIntegerKind> toFloat;
  float narrowed = 0;
  // The target length selects the float type: 8 gave a double in the loop above, while 6 is too
  // short for one, so a 4-byte float is written and the length comes back as 4.
  uint32_t sourceLength = 2, targetLength = 6;
  EXPECT_EQ(toFloat.convert("\x05\x00", sourceLength, &narrowed, targetLength), ConversionOk);
  EXPECT_EQ(narrowed, 5.0f);
  EXPECT_EQ(targetLength, 4u);

  // The first byte counts the bytes after it, then come an exponent byte and base-100 digits,
  // stored plus one for positive numbers. In 03 C2 02 18 the digits are 1 and 23, and C2 puts the
  // first in the hundreds, which gives 123. The row with length byte 0x16 claims 22 bytes, more
  // than its field can hold, and reads as zero.
  struct Number {
    std::string bytes;
    double value;
  } numbers[] = {
      {"\x03\xC2\x02\x18", 123.0},  {"\x04\xC2\x02\x18\x33", 123.5}, {"\x03\x3E\x60\x66", -5.0},
      {"\x02\xC1\x0B", 10.0},       {"\x02\xC0\x33", 0.5},          {"\x16\xC2\x02", 0.0},
      {"\x05\xBF\x02\x03\x04\x05", 0.0001020304},
  };
  for (const Number& n : numbers) {
    std::string source = n.bytes;
    // Pads to the full 22-byte field; the length byte, not the padding, has to end the digits.
    source.resize(22, '\0');
    OracleVarNumberToBuiltInCFloatTypeConverter<double> converter;
    double value = 9;
    uint32_t length = 22, target = 8;
    EXPECT_EQ(converter.convert(source.data(), length, &value, target), ConversionOk);
    EXPECT_DOUBLE_EQ(value, n.value);
    // The source length comes back as the length byte plus one, even for the 0x16 row, where 23
    // exceeds the 22 passed in.
    EXPECT_EQ(length, static_cast<unsigned char>(n.bytes[0]) + 1u);
  }
  OracleVarNumberToBuiltInCFloatTypeConverter<float> toFloatNumber;
  std::string source = std::string("\x04\xC2\x02\x18\x33") + std::string(17, '\0');
  // This converter's type is fixed as float, so a target length of 8 still comes back as 4, unlike
  // the integer converter above.
  uint32_t length = 22, target = 8;
  EXPECT_EQ(toFloatNumber.convert(source.data(), length, &narrowed, target), ConversionOk);
  EXPECT_EQ(narrowed, 123.5f);
  EXPECT_EQ(target, 4u);
}

// The expected bytes assume a host that stores the lowest byte first, so a native 5 is 05 00 00
// 00.
TEST(BinaryFloatTargets, ByteOrderWrappersReverseAroundTheirConverter) {
  using SignedResize = BuiltInCTypesConverter<int16_t, int32_t>;
  unsigned char target[8];
  {
    BinaryIntegerBigEndianToNativeConverter converter(new SignedResize());
    uint32_t sourceLength = 2, targetLength = 4;
    EXPECT_EQ(converter.convert("\x00\x05", sourceLength, target, targetLength), ConversionOk);
    EXPECT_EQ(std::memcmp(target, "\x05\x00\x00\x00", 4), 0);
    EXPECT_EQ(sourceLength, 2u);
  }
  {
    BinaryIntegerNativeToBigEndianConverter converter(new BuiltInCTypesConverter<int32_t, int32_t>());
    const int32_t one = 1;
    uint32_t sourceLength = 4, targetLength = 4;
    EXPECT_EQ(converter.convert(&one, sourceLength, target, targetLength), ConversionOk);
    EXPECT_EQ(std::memcmp(target, "\x00\x00\x00\x01", 4), 0);
  }
  {
    // With nested wrappers both ends are big-endian: 00 05 is reversed to 05 00, widened to 05 00
    // 00 00, and the outer wrapper reverses that result to 00 00 00 05.
    BinaryIntegerNativeToBigEndianConverter converter(
        new BinaryIntegerBigEndianToNativeConverter(new SignedResize()));
    uint32_t sourceLength = 2, targetLength = 4;
    EXPECT_EQ(converter.convert("\x00\x05", sourceLength, target, targetLength), ConversionOk);
    EXPECT_EQ(std::memcmp(target, "\x00\x00\x00\x05", 4), 0);
  }
  {
    // A big-endian source longer than its target is reversed in a work area of its own.
    BinaryIntegerBigEndianToNativeConverter converter(new BuiltInCTypesConverter<int64_t, int16_t>());
    // The third byte is a guard: only two bytes may be written, so it must still be EE afterwards.
    unsigned char small[3] = {0, 0, 0xEE};
    uint32_t sourceLength = 8, targetLength = 2;
    EXPECT_EQ(converter.convert("\x00\x00\x00\x00\x00\x00\x01\x02", sourceLength, small,
                                targetLength),
              ConversionOk);
    EXPECT_EQ(std::memcmp(small, "\x02\x01\xEE", 3), 0);
  }
}
