// Oracle NUMBER written from integers, floats and text, and read into integers; floats into
// 8-byte integers.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/OracleNumberConversion.h"

namespace TALVANE_UNITY_ID {

// Pins down the exact bytes and status that the converters give. The write helpers run a converter
// over a 22-byte target and print the part it reports as used, so an expected string starts with
// the length byte, then the exponent byte, then the base-100 digits. Reading goes the other way:
// unhex turns such a string back into bytes, which are padded to 22 before the converter sees
// them. The cases that pass through text depend on the process locale's decimal point and skip
// themselves when it is not '.'.
std::string hex(const unsigned char* bytes, uint32_t length) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint32_t i = 0; i < length; ++i) {
    if (!out.empty()) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Each byte takes three characters, two digits and a space, hence the step of 3; the last byte
// needs no space after it. The input must keep that layout, because std::stoi throws when it finds
// no number in a group.
std::string unhex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i += 3) {
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return out;
}

// The space comes before each byte, so the result can be appended straight to a prefix such as "15
// C0".
std::string repeat(const std::string& byte, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += " " + byte;
  return out;
}

// The size of S is passed as the source length, so the caller's argument type must be the one the
// converter reads. convert lowers targetLength from 22 to the bytes used: for 1 it comes back as
// 3, and hex prints "02 C1 02".
template <class Converter, class S>
std::pair<std::string, ConversionStatus> write(S value) {
  Converter converter;
  unsigned char target[22];
  uint32_t sourceLength = sizeof value;
  uint32_t targetLength = 22;
  ConversionStatus status = converter.convert(&value, sourceLength, target, targetLength);
  return {hex(target, targetLength), status};
}

std::pair<std::string, ConversionStatus> writeText(const std::string& text) {
  EditedNumericToOracleNumberConverter converter;
  unsigned char target[22];
  uint32_t sourceLength = static_cast<uint32_t>(text.size());
  uint32_t targetLength = 22;
  ConversionStatus status = converter.convert(text.data(), sourceLength, target, targetLength);
  return {hex(target, targetLength), status};
}

using LongToNumber = BuiltInCLongToOracleNumberConverter<int64_t>;
using UnsignedLongToNumber = BuiltInCLongToOracleNumberConverter<uint64_t>;

// A positive pair is stored plus 1, a negative one as 101 minus the pair with a closing 66: 123
// splits into 1 and 23 and gives 02 18, while -123 gives 64 4E 66. The exponent byte is C1 when
// the first pair is the units, one more for each further pair, and complemented for negatives, so
// C2 becomes 3D. Trailing zero pairs are dropped, which leaves 100 with a single 02. The minimum
// int64_t matters because its magnitude does not fit in int64_t.
TEST(OracleNumber, IntegersAreWrittenInBaseHundred) {
  struct Case {
    int64_t value;
    const char* bytes;
  } cases[] = {
      {0, "01 80"},
      {1, "02 C1 02"},
      {100, "02 C2 02"},
      {10, "02 C1 0B"},
      {1000, "02 C2 0B"},
      {123, "03 C2 02 18"},
      {-1, "03 3E 64 66"},
      {-123, "04 3D 64 4E 66"},
      {9223372036854775807, "0B CA 0A 17 22 49 04 45 37 4E 3B 08"},
      {std::numeric_limits<int64_t>::min(), "0C 35 5C 4F 44 1D 62 21 2F 18 2B 5D 66"},
  };
  for (const Case& c : cases) {
    auto [bytes, status] = write<LongToNumber>(c.value);
    EXPECT_EQ(bytes, c.bytes) << c.value;
    EXPECT_EQ(status, ConversionOk);
  }
  // This value has all bits set, so passing it through a signed type would write -1 instead.
  EXPECT_EQ(write<UnsignedLongToNumber>(std::numeric_limits<uint64_t>::max()).first,
            "0B CA 13 2D 44 2D 08 26 0A 38 11 10");
  using SignedByte = GenericNumberThruCLongConverter<BuiltInCIntegerDecoderProducingCLong<int8_t>,
                                                     BuiltInCLongToOracleNumberConversionImp<int64_t>>;
  using UnsignedByte = GenericNumberThruCUnsignedLongConverter<
      BuiltInCIntegerDecoderProducingCLong<uint8_t>, BuiltInCLongToOracleNumberConversionImp<uint64_t>>;
  // The same byte FF must be widened by its own signedness: -1 here, 255 below, whose pairs 2 and
  // 55 are stored as 03 38.
  EXPECT_EQ(write<SignedByte>(static_cast<int8_t>(-1)).first, "03 3E 64 66");
  EXPECT_EQ(write<UnsignedByte>(static_cast<uint8_t>(255)).first, "03 C2 03 38");
}

TEST(OracleNumber, TextIsPairedRoundedAndCut) {
  // Text is read under the process locale's decimal point.
  if (std::string(getProcessNumericConventions()->decimalPoint) != ".") {
    GTEST_SKIP() << "needs a process locale with '.'";
  }
  // At most 20 pairs are kept and the next digit decides the rounding. Forty 1s and a 5 after the
  // point fill 20 pairs, so the last 11 becomes 12, stored as 0D, or as 59 when negative, with no
  // closing 66. Forty-one 9s pair up as 9, 99, 99 and so on, and the carry turns the leading 9
  // into 10 (0B). With forty-two the carry makes a new leading 1, and the exponent goes to D6.
  // Zero pairs left by the cut stay as 01.
  struct Case {
    std::string text;
    std::string bytes;
    ConversionStatus status;
  } cases[] = {
      {"123.45", "04 C2 02 18 2E", ConversionOk},
      {"-123.45", "05 3D 64 4E 38 66", ConversionOk},
      {"0.5", "02 C0 33", ConversionOk},
      {"0.005", "02 BF 33", ConversionOk},
      {"100.5", "04 C2 02 01 33", ConversionOk},
      {"-0", "01 80", ConversionOk},
      {"1000", "02 C2 0B", ConversionOk},
      {"0." + std::string(40, '1') + "5", "15 C0" + repeat("0C", 19) + " 0D", ConversionInexact},
      {"-0." + std::string(40, '1') + "5", "15 3F" + repeat("5A", 19) + " 59", ConversionInexact},
      {std::string(41, '9'), "15 D5 0B" + repeat("01", 19), ConversionInexact},
      {std::string(42, '9'), "15 D6 02" + repeat("01", 19), ConversionInexact},
      {"0." + std::string(41, '9'), "15 C1 02" + repeat("01", 19), ConversionInexact},
      {"-0." + std::string(41, '9'), "15 3E 64" + repeat("65", 19), ConversionInexact},
      {"1" + std::string(40, '0') + ".5", "15 D5 02" + repeat("01", 19), ConversionInexact},
      {"0." + std::string(130, '0') + "7", "02 80 02", ConversionInexact},
      {"0." + std::string(132, '0') + "8", "01 80", ConversionInexact},
      {"12a", "01 80", ConversionInvalid},
  };
  // The lowest exponent byte, 80, stands for decimal places 129 and 130. A 7 at place 131 is 0.7
  // of that pair's unit and rounds up to 1 (80 02); an 8 at place 133 rounds to zero.
  for (const Case& c : cases) {
    auto [bytes, status] = writeText(c.text);
    EXPECT_EQ(bytes, c.bytes) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
  // 127 integer digits lie beyond the exponent's range: the places above it are dropped.
  auto [bytes, status] = writeText(std::string(127, '1'));
  // With an odd count the first digit forms a pair alone, so there are 64 pairs and the exponent
  // would be C1 plus 63, one past FF.
  EXPECT_EQ(status, ConversionOverflow);
  EXPECT_EQ(bytes.substr(0, 5), "15 FF");
}

TEST(OracleNumber, FloatsGoThroughTheirText) {
  if (std::string(getProcessNumericConventions()->decimalPoint) != ".") {
    GTEST_SKIP() << "needs a process locale with '.'";
  }
  EXPECT_EQ(write<BuiltInCFloatTypeToOracleNumberConverter<double>>(0.1).first, "02 C0 0B");
  EXPECT_EQ(write<BuiltInCFloatTypeToOracleNumberConverter<float>>(123.5f).first,
            "04 C2 02 18 33");
  // NaN and infinity both leave a zero in the target, so only the status tells them from a real 0.
  auto nan = write<BuiltInCFloatTypeToOracleNumberConverter<double>>(
      std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(nan.first, "01 80");
  EXPECT_EQ(nan.second, ConversionInvalid);
  auto inf = write<BuiltInCFloatTypeToOracleNumberConverter<double>>(
      -std::numeric_limits<double>::infinity());
  EXPECT_EQ(inf.first, "01 80");
  EXPECT_EQ(inf.second, ConversionOverflow);
  auto tiny = write<BuiltInCFloatTypeToOracleNumberConverter<double>>(1e-300);
  EXPECT_EQ(tiny.first, "01 80");
  EXPECT_EQ(tiny.second, ConversionInexact);
}

TEST(OracleNumber, NumbersAreReadIntoIntegers) {
  // The fraction is rounded before the range is checked: 123.5 gives 124, and 255.5 becomes 256
  // and overflows an unsigned char. On overflow the low bits remain, 0 for 256 and -1 for the
  // largest int64_t. A negative into an unsigned type leaves its magnitude, 5 for -5, and even
  // -0.03, which rounds to 0, reports the lost sign. A length byte of 16 hex, more than the 21
  // bytes that can follow it, reads as 0 with ConversionOk.
  struct Case {
    const char* bytes;
    int which;  // 0 int, 1 unsigned int, 2 unsigned char
    int64_t value;
    ConversionStatus status;
  } cases[] = {
      {"03 C2 02 18", 0, 123, ConversionOk},
      {"04 C2 02 18 33", 0, 124, ConversionInexact},
      {"03 3E 60 66", 0, -5, ConversionOk},
      {"03 3E 60 66", 1, 5, ConversionSignLost},
      {"01 80", 0, 0, ConversionOk},
      {"16 C2 02", 0, 0, ConversionOk},
      {"02 C2 03", 2, 200, ConversionOk},
      {"03 C2 03 38", 2, 255, ConversionOk},
      {"03 C2 03 39", 2, 0, ConversionOverflow},
      {"04 C2 03 38 33", 2, 0, ConversionOverflow},
      {"03 3F 62 66", 2, 0, ConversionSignLost},
      {"04 3D 64 4E 66", 0, -123, ConversionOk},
      {"0B CA 0A 17 22 49 04 45 37 4E 3B 08", 0, -1, ConversionOverflow},
  };
  for (const Case& c : cases) {
    std::string source = unhex(c.bytes);
    source.resize(22, '\0');
    unsigned char target[8] = {};
    uint32_t sourceLength = 22;
    uint32_t targetLength = 8;
    ConversionStatus status;
    int64_t value;
    if (c.which == 0) {
      OracleVarNumberToBuiltInCIntegerTypeConverter<int32_t> converter;
      status = converter.convert(source.data(), sourceLength, target, targetLength);
      int32_t v;
      std::memcpy(&v, target, 4);
      value = v;
    } else if (c.which == 1) {
      OracleVarNumberToBuiltInCIntegerTypeConverter<uint32_t> converter;
      status = converter.convert(source.data(), sourceLength, target, targetLength);
      uint32_t v;
      std::memcpy(&v, target, 4);
      value = v;
    } else {
      OracleVarNumberToBuiltInCIntegerTypeConverter<uint8_t> converter;
      status = converter.convert(source.data(), sourceLength, target, targetLength);
      value = target[0];
    }
    EXPECT_EQ(value, c.value) << c.bytes;
    EXPECT_EQ(status, c.status) << c.bytes;
    // The source length comes back as the length byte plus 1, whatever the outcome, while the
    // target length stays as passed.
    EXPECT_EQ(sourceLength, static_cast<uint8_t>(unhex(c.bytes)[0]) + 1u) << c.bytes;
    EXPECT_EQ(targetLength, 8u);
  }
}

TEST(OracleNumber, FloatsIntoEightByteIntegers) {
  // Halves round away from zero, and a lost fraction is not reported: 2.5 gives 3 and -2.5 gives
  // -3, both ConversionOk. Finite values out of range keep their low 64 bits, so 2 to the 64th
  // gives 0. Unlike the reading of NUMBERs above, a negative into an unsigned target keeps its
  // two's complement bits, all ones for -1.0. NaN gives 0 with ConversionOk, and -0.0 loses no
  // sign.
  struct Case {
    double value;
    bool isSigned;
    uint64_t bits;
    ConversionStatus status;
  } cases[] = {
      {2.5, true, 3, ConversionOk},
      {-2.5, true, static_cast<uint64_t>(-3), ConversionOk},
      {0.5, true, 1, ConversionOk},
      {9223372036854775808.0, true, 0x8000000000000000u, ConversionOverflow},
      {-9223372036854775808.0, true, 0x8000000000000000u, ConversionOk},
      {-1.0, false, 0xFFFFFFFFFFFFFFFFu, ConversionSignLost},
      {18446744073709551616.0, false, 0, ConversionOverflow},
      {4294967296.5, false, 4294967297u, ConversionOk},
      {std::numeric_limits<double>::quiet_NaN(), true, 0, ConversionOk},
      {std::numeric_limits<double>::infinity(), true, 0, ConversionOverflow},
      {-std::numeric_limits<double>::infinity(), false, 0, ConversionSignLost},
      {-0.0, false, 0, ConversionOk},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a converter that leaves the target untouched fails.
    uint64_t bits = 12345;
    uint32_t sourceLength = 8, targetLength = 8;
    ConversionStatus status;
    if (c.isSigned) {
      BuiltInCFloatTypeToBinaryIntegerOf8BytesConverter<double, SignedBinaryIntegerKind> converter;
      status = converter.convert(&c.value, sourceLength, &bits, targetLength);
    } else {
      BuiltInCFloatTypeToBinaryIntegerOf8BytesConverter<double, UnsignedBinaryIntegerKind> converter;
      status = converter.convert(&c.value, sourceLength, &bits, targetLength);
    }
    EXPECT_EQ(bits, c.bits) << c.value;
    EXPECT_EQ(status, c.status) << c.value;
  }
}

}  // namespace TALVANE_UNITY_ID
