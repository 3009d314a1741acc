// Conversions between the built-in machine number types. Built with float-cast-overflow under
// the sanitizers, so an out-of-range float to integer cast in a converter stops the run.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/ValueHandling/BinaryFloatArchitecture.h"
#include "common/ValueHandling/BuiltInCTypeConversion.h"
#include "common/ValueHandling/DesignatedTargetFormatBuiltInConverterCreator.h"
#include "common/ValueHandling/IntArchitecture.h"
#include "common/ValueHandling/NumberConverterCreators.h"
#include "common/ValueHandling/PackedDecimalArchitecture.h"
#include "common/ValueHandling/UIntArchitecture.h"

namespace TALVANE_UNITY_ID {

// The ten built-in machine types, each an architecture class and a length.
enum class BuiltInCType { Char, UnsignedChar, Short, UnsignedShort, Int, UnsignedInt, Long,
                          UnsignedLong, Float, Double };
using T = BuiltInCType;

// The default serves the two long types and Double. A new type of another size needs its own case,
// or the buffers and length checks will use 8.
uint32_t sizeOf(BuiltInCType type) {
  switch (type) {
    case T::Char: case T::UnsignedChar: return 1;
    case T::Short: case T::UnsignedShort: return 2;
    case T::Int: case T::UnsignedInt: case T::Float: return 4;
    default: return 8;
  }
}

// The class gives the kind of number but not its width: Float and Double share one class, and only
// the length from sizeOf separates them. The default stands for the four unsigned types.
const std::type_info* classOf(BuiltInCType type) {
  switch (type) {
    case T::Char: case T::Short: case T::Int: case T::Long: return &typeid(IntArchitecture);
    case T::Float: case T::Double: return &typeid(BinaryFloatArchitecture);
    default: return &typeid(UIntArchitecture);
  }
}

// The converter the creator chain chooses for the pair, as the direct creators ask for it.
ValueFormatConverter* newBuiltInCTypesConverter(BuiltInCType source, BuiltInCType target) {
  // The creator receives run-time classes and lengths, not template types. It answers null for a
  // pair it does not serve, and the caller owns what it returns.
  BuiltInCTypesConverterCreator creator(classOf(source), sizeOf(source), classOf(target),
                                        sizeOf(target));
  return creator.createConverter();
}

// The bytes of value as a type: integers from their (wrapped) 64-bit pattern, floats as such.
void put(BuiltInCType type, long double value, unsigned char* out) {
  if (type == T::Float) {
    float f = static_cast<float>(value);
    std::memcpy(out, &f, 4);
  } else if (type == T::Double) {
    double d = static_cast<double>(value);
    std::memcpy(out, &d, 8);
  } else {
    // A negative floating value cast straight to an unsigned type is undefined, so it goes through
    // int64_t. Values from 2^63 up do not fit int64_t and are cast directly. For -56 the low byte
    // is then C8, the pattern a Char needs.
    uint64_t bits = value < 0 ? static_cast<uint64_t>(static_cast<int64_t>(value))
                              : static_cast<uint64_t>(value);
    // Copies the low bytes of the pattern, which lie first on a host that stores the lowest byte
    // first.
    std::memcpy(out, &bits, sizeOf(type));
  }
}

// One conversion. The expected value is written as the target type reads it, so a wrapped Char is
// given as -56 and not as 200.
struct Case {
  BuiltInCType source;
  // Long double lets one field carry every source type, but it must have at least 64 bits of
  // mantissa: 2^64 - 1 would round up to 2^64 in a double.
  long double value;
  BuiltInCType target;
  long double expected;
  ConversionStatus status;
};

// Types appear as their position in the enum, 0 for Char to 9 for Double. The value passes through
// double with six decimals, so 1e-40 shows as zero and large integers may appear rounded.
std::string describe(const Case& c) {
  return std::to_string(static_cast<int>(c.source)) + " " + std::to_string(static_cast<double>(c.value)) +
         " -> " + std::to_string(static_cast<int>(c.target));
}

// Runs one case through the creator and compares the stored bytes, not the numbers, so a wrong
// sign on a zero is caught too. NaN cannot be checked this way, as its bits are not fixed.
void check(const Case& c) {
  std::unique_ptr<ValueFormatConverter> converter(newBuiltInCTypesConverter(c.source, c.target));
  // Unaligned buffers: the converters move their values byte by byte.
  unsigned char source[17] = {};
  unsigned char target[17];
  std::memset(target, 0xEE, sizeof target);
  put(c.source, c.value, source + 1);
  // Longer than the buffer on purpose: the converter must take its source size from its type, and
  // must leave this length as it was.
  uint32_t sourceLength = 99;
  // Goes in larger than any built-in type and must come back as the exact size of the target.
  uint32_t targetLength = 16;
  EXPECT_EQ(converter->convert(source + 1, sourceLength, target + 1, targetLength), c.status)
      << describe(c);
  EXPECT_EQ(targetLength, sizeOf(c.target));
  EXPECT_EQ(sourceLength, 99u);
  // The byte just past the value must still hold the filler, which shows that nothing was written
  // beyond the target type.
  EXPECT_EQ(target[1 + sizeOf(c.target)], 0xEE);
  unsigned char expected[16] = {};
  put(c.target, c.expected, expected);
  EXPECT_EQ(std::memcmp(target + 1, expected, sizeOf(c.target)), 0) << describe(c);
}

// The first values past the signed and the unsigned 64-bit range. Both are powers of two and so
// exact in every floating type used here.
constexpr long double kTwo63 = 9223372036854775808.0L;
constexpr long double kTwo64 = 18446744073709551616.0L;
const long double kNaN = std::numeric_limits<double>::quiet_NaN();
const long double kInf = std::numeric_limits<double>::infinity();

TEST(BuiltInCTypes, IntegersWrapAndReportRangeAndSign) {
  // Integers keep their low bytes: 70000 - 65536 leaves 4464, and -300 + 512 leaves 212. A
  // negative source for an unsigned target reports the lost sign, not an overflow. Rounding into a
  // float is not reported: 16777217 is 2^24 + 1, and a float stores it as 16777216 with an ok
  // status.
  const Case cases[] = {
      {T::UnsignedChar, 200, T::Char, -56, ConversionOverflow},
      {T::UnsignedInt, 4294967295.0L, T::Int, -1, ConversionOverflow},
      {T::UnsignedLong, kTwo63, T::Long, -kTwo63, ConversionOverflow},
      {T::Char, -1, T::UnsignedLong, kTwo64 - 1, ConversionSignLost},
      {T::Long, -1, T::UnsignedInt, 4294967295.0L, ConversionSignLost},
      {T::Short, -300, T::UnsignedChar, 212, ConversionSignLost},
      {T::Short, 300, T::UnsignedChar, 44, ConversionOverflow},
      {T::Int, 70000, T::Short, 4464, ConversionOverflow},
      {T::Char, -128, T::Short, -128, ConversionOk},
      {T::Char, -128, T::Long, -128, ConversionOk},
      {T::Char, -128, T::Double, -128, ConversionOk},
      {T::UnsignedShort, 65535, T::Int, 65535, ConversionOk},
      {T::Int, -5, T::Long, -5, ConversionOk},
      {T::Int, 16777217, T::Float, 16777216, ConversionOk},
      {T::Long, 9007199254740993.0L, T::Double, 9007199254740992.0L, ConversionOk},
      {T::UnsignedLong, kTwo64 - 1, T::Float, kTwo64, ConversionOk},
      {T::UnsignedLong, kTwo64 - 1, T::Double, kTwo64, ConversionOk},
  };
  for (const Case& c : cases) check(c);
}

// Rounding itself leaves the status ok, unlike text input, which reports it as inexact.
// 0.49999999999999994 guards against adding one half and cutting off: that sum rounds to 1.0 in
// double arithmetic and would give 1 instead of 0.
TEST(BuiltInCTypes, FloatsBecomeIntegersRoundedHalfAwayFromZero) {
  // The range is tested before rounding: 2147483647.3 would round to the maximum and still
  // overflows. What is stored is the rounded value, wrapped: 300.7 becomes 301 and then 45, and
  // -129.5 becomes -130 and then 126. NaN and infinity leave only the top bit set in a 64-bit
  // target and zero in the narrower ones. Any value below zero loses its sign for an unsigned
  // target, even -0.4, which is stored as 0; -0.0 does not.
  const Case cases[] = {
      {T::Double, 2.5, T::Int, 3, ConversionOk},
      {T::Double, -2.5, T::Int, -3, ConversionOk},
      {T::Double, 2147483646.5, T::Int, 2147483647, ConversionOk},
      {T::Double, -0.5, T::Char, -1, ConversionOk},
      {T::Double, 0.49999999999999994, T::Int, 0, ConversionOk},
      {T::Double, 2147483647.3, T::Int, 2147483647, ConversionOverflow},
      {T::Double, 2147483648.0, T::Int, -2147483648.0L, ConversionOverflow},
      {T::Double, -2147483648.6, T::Int, 2147483647, ConversionOverflow},
      {T::Double, -0.0, T::UnsignedInt, 0, ConversionOk},
      {T::Double, -0.4, T::UnsignedChar, 0, ConversionSignLost},
      {T::Double, -0.5, T::UnsignedChar, 255, ConversionSignLost},
      {T::Double, -kInf, T::UnsignedInt, 0, ConversionSignLost},
      {T::Double, kNaN, T::Int, 0, ConversionOverflow},
      {T::Double, kNaN, T::Long, -kTwo63, ConversionOverflow},
      {T::Double, kInf, T::UnsignedShort, 0, ConversionOverflow},
      {T::Double, 1e300, T::Int, 0, ConversionOverflow},
      {T::Double, 300.7, T::Char, 45, ConversionOverflow},
      {T::Double, -129.5, T::Char, 126, ConversionOverflow},
      {T::Double, 256.5, T::UnsignedChar, 1, ConversionOverflow},
      {T::Double, 1e20, T::Long, 7766279631452241920.0L, ConversionOverflow},
      {T::Double, kTwo63, T::Long, -kTwo63, ConversionOverflow},
      {T::Double, -kTwo63, T::Long, -kTwo63, ConversionOk},
      {T::Double, kTwo64, T::UnsignedLong, 0, ConversionOverflow},
      {T::Double, kInf, T::UnsignedLong, kTwo63, ConversionOverflow},
      {T::Float, 2147483648.0, T::Int, -2147483648.0L, ConversionOverflow},
      {T::Float, 4294967040.0, T::UnsignedInt, 4294967040.0L, ConversionOk},
  };
  for (const Case& c : cases) check(c);
}

TEST(BuiltInCTypes, DoublesClampIntoTheFloatRange) {
  const float largest = std::numeric_limits<float>::max();
  // Values too large, infinity included, stop at the largest finite float with an overflow. Values
  // below the smallest normal float, about 1.18e-38, become zero with an ok status. That zero is
  // positive even for -1e-40 and -0.0, which the byte comparison in check enforces.
  const Case cases[] = {
      {T::Double, 3.5e38, T::Float, largest, ConversionOverflow},
      {T::Double, kInf, T::Float, largest, ConversionOverflow},
      {T::Double, -1e39, T::Float, -largest, ConversionOverflow},
      {T::Double, 1e-40, T::Float, 0, ConversionOk},
      {T::Double, -1e-40, T::Float, 0, ConversionOk},
      {T::Double, -0.0, T::Float, 0, ConversionOk},
      {T::Double, 1.1754943508222875e-38, T::Float, 1.1754943508222875e-38, ConversionOk},
      {T::Double, 0.1, T::Float, 0.1f, ConversionOk},
  };
  for (const Case& c : cases) check(c);
  // NaN stays a NaN, and the same type keeps its bit pattern (the sign of -0.0 included).
  for (auto [source, target] : {std::pair{T::Double, T::Float}, std::pair{T::Float, T::Double}}) {
    std::unique_ptr<ValueFormatConverter> converter(newBuiltInCTypesConverter(source, target));
    unsigned char in[8];
    unsigned char out[8];
    // Writes four or eight bytes depending on the source type. The length passed below is 8 in
    // both directions, since the converter goes by its own type.
    put(source, kNaN, in);
    uint32_t sourceLength = 8, targetLength = 8;
    EXPECT_EQ(converter->convert(in, sourceLength, out, targetLength), ConversionOk);
    double value = 0;
    // Widening a float NaN to double keeps it a NaN, so one check serves both directions.
    if (target == T::Float) {
      float f;
      std::memcpy(&f, out, 4);
      value = f;
    } else {
      std::memcpy(&value, out, 8);
    }
    EXPECT_TRUE(std::isnan(value));
  }
  std::unique_ptr<ValueFormatConverter> same(newBuiltInCTypesConverter(T::Double, T::Double));
  const double minusZero = -0.0;
  // Starts as a positive number, so the sign bit can only come from the conversion. A double going
  // into a double keeps -0.0, where a double going into a float loses the sign.
  double out = 1;
  uint32_t sourceLength = 8, targetLength = 8;
  EXPECT_EQ(same->convert(&minusZero, sourceLength, &out, targetLength), ConversionOk);
  EXPECT_TRUE(std::signbit(out));
}

// A pair is served only if class and length both fit: integers of 1, 2, 4 or 8 bytes and floats of
// 4 or 8. One unsuitable side is enough for null, as with a 3-byte integer source or a 6-byte
// unsigned target. Packed decimals are refused on either side, even at length 4.
TEST(BuiltInCTypes, OnlyTheTenClassAndLengthPairsHaveAConverter) {
  const std::type_info* packed = &typeid(PackedDecimalArchitecture);
  struct Pair {
    const std::type_info* sourceType;
    uint32_t sourceLength;
    const std::type_info* targetType;
    uint32_t targetLength;
    bool served;
  } pairs[] = {
      {&typeid(IntArchitecture), 8, &typeid(UIntArchitecture), 1, true},
      {&typeid(UIntArchitecture), 2, &typeid(BinaryFloatArchitecture), 4, true},
      {&typeid(BinaryFloatArchitecture), 8, &typeid(IntArchitecture), 8, true},
      {&typeid(IntArchitecture), 3, &typeid(IntArchitecture), 4, false},
      {&typeid(IntArchitecture), 4, &typeid(UIntArchitecture), 6, false},
      {&typeid(BinaryFloatArchitecture), 2, &typeid(IntArchitecture), 4, false},
      {&typeid(IntArchitecture), 4, &typeid(BinaryFloatArchitecture), 16, false},
      {packed, 4, &typeid(IntArchitecture), 4, false},
      {&typeid(IntArchitecture), 4, packed, 4, false},
  };
  for (const Pair& p : pairs) {
    BuiltInCTypesConverterCreator creator(p.sourceType, p.sourceLength, p.targetType,
                                          p.targetLength);
    // The pointer owns whatever the creator returns, and an unserved pair simply leaves it empty.
    std::unique_ptr<ValueFormatConverter> converter(creator.createConverter());
    EXPECT_EQ(converter != nullptr, p.served) << p.sourceType->name() << " " << p.sourceLength
                                              << " -> " << p.targetType->name() << " "
                                              << p.targetLength;
  }
}

TEST(BuiltInCTypes, ATargetCreatorServesEverySourceOfItsOwnType) {
  // The short creator alone, given a float source: -2.5 rounds away from zero to -3.
  BuiltInCTypeToBuiltInCShortConverterCreator creator;
  // Only the source is set, because the class of the creator already fixes the target as a 2-byte
  // integer.
  creator.setSource(&typeid(BinaryFloatArchitecture), 4);
  std::unique_ptr<ValueFormatConverter> converter(creator.createConverter());
  ASSERT_NE(converter, nullptr);
  const float source = -2.5f;
  int16_t target = 0;
  uint32_t sourceLength = 4, targetLength = 2;
  EXPECT_EQ(converter->convert(&source, sourceLength, &target, targetLength), ConversionOk);
  EXPECT_EQ(target, -3);
  // The same creator can be given another source. No built-in integer has 5 bytes, so the answer
  // is null and there is nothing to delete.
  creator.setSource(&typeid(UIntArchitecture), 5);
  EXPECT_EQ(creator.createConverter(), nullptr);
}

}  // namespace TALVANE_UNITY_ID
