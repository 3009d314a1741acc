// Packed decimal conversions and the order-preserving key forms of decimal values.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/conversions/tests/ConversionCases.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvpk.h"
#include "engine/conversions/vhcvsd.h"

namespace {

const std::string kZeroPacked("\x00\x0c", 2);

// value as a display decimal of code and length (digits), written by the engine from the
// leading separate sign form.
std::string display(int64_t value, int32_t code, int32_t digits) {
  std::string text = std::to_string(value < 0 ? -value : value);
  text = std::string(static_cast<size_t>(digits) - text.size(), '0') + text;
  text.insert(text.begin(), value < 0 ? '-' : '+');
  if (code == 2) return text;
  int32_t length = code == 4 ? digits + 1 : code == 6 ? digits / 2 + 1 : digits;
  ConversionOutcome out = convertQuietly(2, text, code, length);
  EXPECT_EQ(out.code, 42);
  return out.target;
}

}  // namespace

using PackedDecimals = DefinitionsTest;

TEST_F(PackedDecimals, UnpackingAndItsTargets) {
  const ConversionCase cases[] = {
      {6, "\x12\x3d", 2, 4, 42, "-123"},
      {6, "\x12\x3d", 2, 3, 73, "-23"},
      {6, "\x12\x3f", 2, 5, 42, "+0123"},
      {6, std::string("\x00\x0d", 2), 2, 4, 42, "+000"},
      {6, "\x1a\x2c", 2, 4, 83, "+000"},
      {6, "\x12\x37", 2, 4, 83, "+000"},
      {6, std::string("\x00\x5d", 2), 1, 2, 1024, "05"},
      {6, "\x12\x3c", 1, 2, 73, "23"},
      {6, "\x12\x3d", 3, 3, 42, "J23"},
      {6, "\x12\x3d", 5, 4, 42, "012L"},
      {6, "\x12\x3d", 4, 4, 42, "123-"},
      {6, "\x12\x3d", 18, 3, 42, "q23"},
      {6, "\x12\x3d", 7, 3, 42, "12s"},
      {6, "\x12\x3b", 6, 3, 42, std::string("\x00\x12\x3d", 3)},
      {6, "\x12\x3d", 8, 2, 42, littleEndian(static_cast<uint64_t>(-123), 2)},
      {6, "\x12\x3c", 9, 1, 42, "\x7b"},
      {6, "\x12\x3d", 9, 1, 1024, "\x7b"},
      {6, "\x12\x3d", 16, 5, 42, "-0123"},
  };
  checkConversions(cases);
  double value = 0;
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vhcvfix(6, 3, 11, 8)("\x12\x34\x5d", 3, &value, 8, &status), 42);
  EXPECT_EQ(value, -12345.0);
  ConversionOutcome sn = convertQuietly(6, "\x12\x3d", 22, 7);
  EXPECT_EQ(sn.target, processNumberText("-1.23E2"));  // the locale's form
}

TEST_F(PackedDecimals, PackedKeyForms) {
  const ConversionCase cases[] = {
      {6, "\x5c", 0, 2, 42, "\x01\x5c"},
      {6, "\x5d", 0, 2, 42, std::string("\x00\x4d", 2)},
      {6, "\x0d", 0, 2, 42, "\x01\x0c"},
      {6, "\x5f", 0, 2, 42, "\x01\x5c"},
      {6, "\x12\x3d", 0, 3, 42, std::string("\x00\x87\x6d", 3)},
  };
  checkConversions(cases);
  // -6, -5, +0, +5 order ascending byte by byte.
  std::vector<std::string> keys;
  for (const char* packed : {"\x6d", "\x5d", "\x0c", "\x5c"}) {
    keys.push_back(convertQuietly(6, std::string(packed, 1), 0, 2).target);
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// The key form of every decimal code: sorted as bytes it orders like the numbers, converts back
// to the source bytes exactly (the sign byte included), and writes nothing past its length.
TEST_F(PackedDecimals, DecimalKeysSortInNumericOrderAndConvertBack) {
  std::mt19937_64 random(11);
  const int32_t digits = 7;
  for (int32_t code : {1, 2, 3, 4, 5, 7, 18}) {
    const int32_t sourceLength = code == 2 || code == 4 ? digits + 1 : digits;
    const int32_t keyLength = 2 + (digits + 2) / 2;  // class byte, packed digits, sign byte
    std::vector<std::pair<std::string, int64_t>> keyed;
    for (int i = 0; i < 300; ++i) {
      int64_t value = static_cast<int64_t>(random() % 19999999) - 9999999;
      if (code == 1) value = value < 0 ? -value : value;
      if (i < 3) value = i - 1;  // -1, 0 and 1 among them
      if (code == 1 && i == 0) value = 0;
      std::string source = code == 1 ? display(value, 2, digits).substr(1)
                                     : display(value, code, digits);
      std::string key(static_cast<size_t>(keyLength) + 1, '\x55');
      ConversionStatus status{0, -1, -1};
      // Unsigned decimal has no routine to character in the matrix; its key form is reached
      // directly.
      EXPECT_EQ(code == 1 ? vh_decimal_to_key(1, source.data(), sourceLength, key.data(),
                                              keyLength, &status)
                          : vhcvfix(code, sourceLength, 0, keyLength)(
                                source.data(), sourceLength, key.data(), keyLength, &status),
                42);
      EXPECT_EQ(key.back(), '\x55') << "written past the key of code " << code;
      key.pop_back();
      if (code != 1) {
        ConversionOutcome back = convertQuietly(0, key, code, sourceLength);
        EXPECT_EQ(back.code, 42);
        EXPECT_EQ(back.target, source) << code << " " << value;
      }
      keyed.emplace_back(key, value);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return std::memcmp(a.first.data(), b.first.data(), a.first.size()) < 0;
    });
    for (size_t i = 1; i < keyed.size(); ++i) {
      EXPECT_LE(keyed[i - 1].second, keyed[i].second) << "code " << code;
    }
  }
}

TEST_F(PackedDecimals, DigitTexts) {
  struct Case {
    std::string packed;
    std::string text;
  } cases[] = {{"\x12\x3d", "-123"}, {std::string("\x00\x0d", 2), "0"},
               {std::string("\x00\x10\x0c", 3), "100"}, {"\x9f", "9"}};
  for (const Case& c : cases) {
    char work[16];
    int32_t scale = -1;
    char* text = nullptr;
    int32_t length = 0;
    ConversionStatus status{0, -1, -1};
    EXPECT_EQ(vh_numeric_text_routine(6)(c.packed.data(), static_cast<int32_t>(c.packed.size()),
                                         work, &scale, &text, &length, &status),
              42);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text);
  }
}

namespace {

// A converter that hands the restored packed bytes over unchanged, to show what it is given.
int copyPackedBytes(const void* source, int32_t sourceLength, void* target, int32_t,
                    ConversionStatus*) {
  std::memcpy(target, source, static_cast<size_t>(sourceLength));
  return 42;
}

}  // namespace

TEST_F(PackedDecimals, KeysTurnBackThroughTheGivenConverter) {
  struct Case {
    std::string key;  // class byte, packed bytes, stored sign byte
    ConversionRoutine converter;
    int32_t targetLength;
    std::string expected;
  };
  const Case cases[] = {
      // Minus: every packed byte goes through the nine's complement (D stays D); the sign byte
      // goes last for a converter whose result does not begin with the sign.
      {std::string("\x00\x00\x12\x0a\x1d", 5) + "X", copyPackedBytes, 5,
       std::string("\x99\x87\x9a\x8d", 4) + "X"},
      // Plus (sign half-byte C): the packed bytes pass as they are.
      {std::string("\x01\x00\x12\x3c", 4) + "Y", copyPackedBytes, 4,
       std::string("\x00\x12\x3c", 3) + "Y"},
      // The leading separate sign form begins with the sign: the stored byte replaces it.
      {std::string("\x01\x00\x12\x3c", 4) + "Z", vh_packed_to_separate_sign, 6, "Z00123"},
      {std::string("\x00\x99\x87\x6d", 4) + "-", vh_packed_to_separate_sign, 6, "-00123"},
  };
  for (const Case& c : cases) {
    std::string target(static_cast<size_t>(c.targetLength) + 1, '\x55');
    ConversionStatus status{0, -1, -1};
    EXPECT_EQ(vh_convert_packed_via_text(c.key.data(), static_cast<int32_t>(c.key.size()) - 1,
                                         target.data(), c.targetLength, c.converter, &status),
              42);
    EXPECT_EQ(target.back(), '\x55') << "written past the target";
    target.pop_back();
    EXPECT_EQ(target, c.expected) << "key of " << c.key.size() << " bytes";
  }
}
