// Conversions from binary integers of every length, and their resizes and key forms.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/conversions/tests/ConversionCases.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/conversions/vhcvbi.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhfldenc.h"

namespace {

// Runs binary integers of 1 to 8 bytes, signed (code 8) and unsigned (code 9), through conversions
// to decimal, integer, floating-point and key forms. The decimal and resize tests are tables
// handed to checkConversions; the others call routines directly or through convertQuietly. The key
// tests rest on one property: sorting keys as plain bytes must give numeric order, and a key must
// turn back into its value. Source bytes are built least significant first, and the big-endian
// test reverses them to imitate a foreign field.
std::string signedBytes(int64_t value, int length) {
  return littleEndian(static_cast<uint64_t>(value), length);
}

}  // namespace

using BinaryIntegers = DefinitionsTest;

TEST_F(BinaryIntegers, SignedToDecimalTargets) {
  // A row holds source code, source bytes, target code, target length, returned code and expected
  // bytes. When digits do not fit, the low-order ones are kept and 73 comes back: -2147483648 in a
  // sign and four digits is -3648. Code 1 has no place for a sign, so -32768 leaves its magnitude
  // and 1024. Strings with zero bytes need an explicit length, or they would end at the first
  // zero.
  const ConversionCase cases[] = {
      {8, signedBytes(INT32_MIN, 4), 2, 11, 42, "-2147483648"},
      {8, signedBytes(INT32_MIN, 4), 2, 5, 73, "-3648"},
      {8, signedBytes(-1, 8), 2, 3, 42, "-01"},
      {8, signedBytes(-123456, 8), 2, 4, 73, "+456"},   // a 5- to 8-byte source loses its sign
      {8, signedBytes(INT64_MIN, 8), 2, 20, 42, "-9223372036854775808"},
      {8, signedBytes(-128, 1), 2, 4, 42, "-128"},
      {8, signedBytes(-32768, 2), 1, 5, 1024, "32768"},
      {8, signedBytes(-70000, 3), 2, 7, 42, "-070000"},
      {8, signedBytes(549755813887, 5), 2, 13, 42, "+549755813887"},
      {8, signedBytes(-549755813888, 5), 3, 12, 42, "N49755813888"},
      {8, signedBytes(-123, 4), 3, 3, 42, "J23"},
      {8, signedBytes(-123, 2), 5, 4, 42, "012L"},
      {8, signedBytes(-123, 6), 6, 3, 42, std::string("\x00\x12\x3d", 3)},
      {8, signedBytes(0, 7), 4, 3, 42, "00+"},
      {8, signedBytes(123, 1), 18, 4, 42, "0123"},
      {8, signedBytes(-5, 4), 16, 4, 42, "-005"},
  };
  checkConversions(cases);
}

TEST_F(BinaryIntegers, UnsignedToDecimalTargets) {
  // The largest 8-byte value needs 20 digits; with 19 its leading 1 is dropped and 73 returned. In
  // the code 3 row 255 keeps 55, with the plus folded into the first digit as E.
  const ConversionCase cases[] = {
      {9, std::string(8, '\xff'), 1, 20, 42, "18446744073709551615"},
      {9, std::string(8, '\xff'), 1, 19, 73, "8446744073709551615"},
      {9, littleEndian(258, 2), 1, 6, 42, "000258"},
      {9, littleEndian(16777215, 3), 1, 8, 42, "16777215"},
      {9, littleEndian(255, 1), 2, 4, 42, "+255"},
      {9, littleEndian(255, 1), 3, 2, 73, "E5"},
      {9, littleEndian(1234, 6), 6, 3, 42, "\x01\x23\x4c"},
      {9, littleEndian(7, 2), 16, 3, 42, "007"},
  };
  checkConversions(cases);
}

TEST_F(BinaryIntegers, ResizesBetweenIntegers) {
  // Overflow returns 72, but the bytes left behind depend on the pair. Signed to signed gives the
  // largest positive value even for a negative source: -129 in one byte becomes 7f. Unsigned to
  // unsigned gives all ones. Signed 300 into one unsigned byte keeps the low byte, 300 - 256 = 44.
  // Unsigned to signed gives the maximum in the 8-byte row, yet leaves 0x8000 unchanged in the
  // 2-byte row.
  const ConversionCase cases[] = {
      {8, signedBytes(70000, 4), 8, 2, 72, "\xff\x7f"},
      {8, signedBytes(-70000, 8), 8, 2, 72, "\xff\x7f"},
      {8, std::string("\x80\x00\x80", 3), 8, 4, 42, std::string("\x80\x00\x80\xff", 4)},
      {8, signedBytes(-2, 8), 8, 1, 42, "\xfe"},
      {8, signedBytes(-129, 4), 8, 1, 72, "\x7f"},
      {8, signedBytes(127, 2), 8, 1, 42, "\x7f"},
      {9, littleEndian(0x1234, 2), 9, 5, 42, littleEndian(0x1234, 5)},
      {9, littleEndian(0x10000, 4), 9, 2, 72, "\xff\xff"},
      {9, littleEndian(0xFFFF, 4), 9, 2, 42, "\xff\xff"},
      {8, signedBytes(-1, 2), 9, 2, 1024, littleEndian(1, 2)},
      {8, signedBytes(300, 2), 9, 1, 72, littleEndian(44, 1)},
      {9, std::string(8, '\xff'), 8, 8, 72, std::string(7, '\xff') + "\x7f"},
      {9, littleEndian(0x7FFF, 2), 8, 2, 42, littleEndian(0x7FFF, 2)},
      {9, littleEndian(0x8000, 2), 8, 2, 72, littleEndian(0x8000, 2)},
  };
  checkConversions(cases);
}

TEST_F(BinaryIntegers, FloatingPointTargets) {
  struct Case {
    int32_t code;
    std::string source;
    double expected;
  } cases[] = {
      {8, signedBytes(-128, 1), -128.0},
      {8, signedBytes(-32768, 2), -32768.0},
      {8, signedBytes(INT32_MIN, 4), -2147483648.0},
      {8, signedBytes(-8388608, 3), -8388608.0},
      {8, signedBytes(INT64_MIN, 8), -9223372036854775808.0},
      {9, std::string(8, '\xff'), 18446744073709551615.0},
      {9, littleEndian(65535, 2), 65535.0},
  };
  for (const Case& c : cases) {
    double value = 1;
    ConversionStatus status{0, -1, -1};
    int32_t length = static_cast<int32_t>(c.source.size());
    EXPECT_EQ(vhcvfix(c.code, length, 11, 8)(c.source.data(), length, &value, 8, &status), 42);
    // 2^64 - 1 has no exact double; the expected literal rounds to 2^64 just as the result does,
    // so equality holds.
    EXPECT_EQ(value, c.expected);
    float single = 0;
    EXPECT_EQ(vhcvfix(c.code, length, 10, 4)(c.source.data(), length, &single, 4, &status), 42);
    EXPECT_EQ(single, static_cast<float>(c.expected));
  }
  ConversionOutcome out = convertQuietly(8, signedBytes(-125, 2), 22, 8);
  EXPECT_EQ(out.code, 42);
  EXPECT_EQ(out.target, processNumberText("-1.25E2", 8));
}

TEST_F(BinaryIntegers, KeyFormsOrderLikeTheValues) {
  // A signed key is the value most significant byte first with its sign bit flipped: 1 becomes 80
  // 00 00 01 and -1 becomes 7f ff ff ff, which sorts below it. The unsigned key only turns the
  // byte order.
  EXPECT_EQ(convertQuietly(8, signedBytes(1, 4), 0, 4).target, std::string("\x80\0\0\x01", 4));
  EXPECT_EQ(convertQuietly(8, signedBytes(-1, 4), 0, 4).target, "\x7f\xff\xff\xff");
  EXPECT_EQ(convertQuietly(9, littleEndian(0x0102, 2), 0, 2).target, "\x01\x02");
  // For every length: keys of random values sorted as bytes come out in numeric order, and
  // each key converts back to its value.
  std::mt19937_64 random(7);
  for (int length = 1; length <= 8; ++length) {
    for (int32_t code : {8, 9}) {
      std::vector<std::pair<std::string, std::string>> keyed;  // key, value bytes
      for (int i = 0; i < 200; ++i) {
        std::string value = littleEndian(random(), length);
        keyed.emplace_back(convertQuietly(code, value, 0, length).target, value);
        ConversionOutcome back = convertQuietly(0, keyed.back().first, code, length);
        EXPECT_EQ(back.target, value);
      }
      std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::memcmp(a.first.data(), b.first.data(), a.first.size()) < 0;
      });
      for (size_t i = 1; i < keyed.size(); ++i) {
        // Both start at zero because memcpy fills only the first length bytes, the low ones on a
        // little-endian host.
        uint64_t low = 0, high = 0;
        std::memcpy(&low, keyed[i - 1].second.data(), static_cast<size_t>(length));
        std::memcpy(&high, keyed[i].second.data(), static_cast<size_t>(length));
        if (code == 8) {
          // Moves the value's sign bit up to bit 63, so that the shift back copies it down: at
          // length 2 the shift is 48, and fffe becomes -2.
          const int shift = 64 - 8 * length;
          EXPECT_LE(static_cast<int64_t>(low << shift) >> shift,
                    static_cast<int64_t>(high << shift) >> shift);
        } else {
          EXPECT_LE(low, high);
        }
      }
    }
  }
}

// Big-endian binary fields (as a foreign platform writes them) give keys that sort like their
// values, and come back in their own byte order.
TEST_F(BinaryIntegers, BigEndianFieldsThroughTheirEncoding) {
  const ByteOrderRecord bigToNative{1, 2};
  std::string reordered(4, 'x');
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vh_encode_byte_order("\x00\x00\x01\x02", 4, reordered.data(), 4, &bigToNative,
                                 &status),
            42);
  EXPECT_EQ(hexOf(reordered), "02 01 00 00");
  std::mt19937_64 random(13);
  for (int length : {2, 4, 8}) {
    std::vector<std::pair<std::string, int64_t>> keyed;
    for (int i = 0; i < 200; ++i) {
      const int shift = 64 - 8 * length;
      // Keeps the low length bytes of the random number and extends their sign, so the value fits
      // the field it is written to.
      const int64_t value = static_cast<int64_t>(random() << shift) >> shift;
      std::string big = littleEndian(static_cast<uint64_t>(value), length);
      std::reverse(big.begin(), big.end());
      std::string key(static_cast<size_t>(length), 'x');
      EXPECT_EQ(vh_encode_signed_to_key(big.data(), length, key.data(), length, &bigToNative,
                                        &status),
                42);
      std::string back(static_cast<size_t>(length), 'x');
      EXPECT_EQ(vh_encode_key_to_signed(key.data(), length, back.data(), length, &bigToNative,
                                        &status),
                42);
      EXPECT_EQ(back, big);
      keyed.emplace_back(key, value);
    }
    // Pairs compare by key first, and std::string compares its characters as unsigned bytes, so a
    // key starting with 7f comes before one starting with 80.
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 1; i < keyed.size(); ++i) EXPECT_LE(keyed[i - 1].second, keyed[i].second);
  }
  const std::string bigUnsigned("\x01\x02", 2);
  std::string key(2, 'x');
  EXPECT_EQ(vh_encode_unsigned_to_key(bigUnsigned.data(), 2, key.data(), 2, &bigToNative,
                                      &status),
            42);
  EXPECT_EQ(key, bigUnsigned);  // a big-endian unsigned value is its own key
  std::string back(2, 'x');
  EXPECT_EQ(vh_encode_key_to_unsigned(key.data(), 2, back.data(), 2, &bigToNative, &status), 42);
  EXPECT_EQ(back, bigUnsigned);
}
