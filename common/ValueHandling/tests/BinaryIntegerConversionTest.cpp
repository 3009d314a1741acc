// Binary integer targets: text into integers of every width, integers resized, and text into
// integers with a precision and a scale.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/ValueHandling/BinaryIntegerConversion.h"

namespace TALVANE_UNITY_ID {

// Writes the bytes in memory order, two upper-case digits each with a space between, so the 3-byte
// integer 3 reads "03 00 00".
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

// Works for any converter whose info hands out edited numeric options. It returns void because the
// ASSERT macro below may only be used in such a function.
template <class Converter>
void setCharacters(Converter& converter, bool grouping) {
  auto* options = dynamic_cast<EditedNumericDecodingOptions*>(
      converter.getConversionInfo()->getDecodingOptions());
  // A failed assertion leaves only this helper, before the null pointer is used; the calling test
  // goes on with its converter's options unchanged.
  ASSERT_NE(options, nullptr);
  // A grouping length of 0 turns grouping off even though the comma is still passed, and "1,234"
  // then becomes invalid.
  options->setCharacters(".", 1, ",", grouping ? 1 : 0);
}

// Converts into an 8-byte buffer whatever the width of T, and checks that the length comes back as
// sizeof(T). The result is widened to int64_t so that one table type serves all widths; a uint64_t
// above the signed range therefore reads as negative.
template <class T>
std::pair<int64_t, ConversionStatus> toBuiltIn(const std::string& text, bool grouping = true) {
  EditedNumericToBuiltInCIntegerTypeConverter<T> converter;
  setCharacters(converter, grouping);
  unsigned char target[8];
  // The filler is not zero, so bytes the converter fails to write change the value that is read
  // back.
  std::memset(target, 0xEE, sizeof target);
  uint32_t sourceLength = static_cast<uint32_t>(text.size());
  uint32_t targetLength = 8;
  ConversionStatus status = converter.convert(text.data(), sourceLength, target, targetLength);
  EXPECT_EQ(targetLength, sizeof(T));
  T value;
  std::memcpy(&value, target, sizeof value);
  return {static_cast<int64_t>(value), status};
}

TEST(BinaryIntegerTargets, TextIntoBuiltInIntegers) {
  // Rounding looks at the first fraction digit only, and halves go away from zero: -12.5 gives
  // -13, 12.49 gives 12. In "1.05" the 0 is passed over and the 5 makes the result inexact without
  // rounding it up. Values out of range wrap, so 2147483648 is stored as -2147483648.
  struct Case {
    const char* text;
    int64_t value;
    ConversionStatus status;
  } intCases[] = {
      {"  -12.5", -13, ConversionInexact}, {"12.49", 12, ConversionInexact},
      {"12.000", 12, ConversionOk},        {"", 0, ConversionOk},
      {"   ", 0, ConversionOk},            {"-", 0, ConversionOk},
      {"1,234", 1234, ConversionOk},       {"1,2.3,4", 12, ConversionInexact},
      {"12 ", 0, ConversionInvalid},       {"1.0.3", 0, ConversionInvalid},
      // The scan ends at the first non-zero fraction digit: what follows is not read.
      {"1.2.3", 1, ConversionInexact},
      {"12a", 0, ConversionInvalid},       {"1.0x", 0, ConversionInvalid},
      {"1.5x", 2, ConversionInexact},      {"-2147483648", -2147483648LL, ConversionOk},
      {"2147483648", -2147483648LL, ConversionOverflow},
      {"1.05", 1, ConversionInexact},
  };
  for (const Case& c : intCases) {
    auto [value, status] = toBuiltIn<int32_t>(c.text);
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(status, c.status) << '"' << c.text << '"';
  }
  EXPECT_EQ(toBuiltIn<int32_t>("1,234", false).second, ConversionInvalid);
  // Rounding comes before the range check: 255.5 becomes 256, which wraps to 0 and overflows. A
  // negative number leaves its magnitude, so -5 stores 5 with the sign lost. -0.4 rounds to zero
  // and is merely inexact, while -0.5 rounds to 1 and loses its sign.
  Case ucharCases[] = {
      {"300", 44, ConversionOverflow}, {"255", 255, ConversionOk},
      {"255.5", 0, ConversionOverflow}, {"-5", 5, ConversionSignLost},
      {"-0.4", 0, ConversionInexact},   {"-0.5", 1, ConversionSignLost},
  };
  for (const Case& c : ucharCases) {
    auto [value, status] = toBuiltIn<uint8_t>(c.text);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
  // 127.5 rounds to 128, one past the signed maximum, and wraps to -128 just as "128" does.
  Case charCases[] = {
      {"-128", -128, ConversionOk}, {"128", -128, ConversionOverflow},
      {"127.5", -128, ConversionOverflow},
  };
  for (const Case& c : charCases) {
    auto [value, status] = toBuiltIn<int8_t>(c.text);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
  // All 64 bits are set, which the helper's int64_t shows as -1.
  EXPECT_EQ(toBuiltIn<uint64_t>("18446744073709551615").first, -1);
  EXPECT_EQ(toBuiltIn<uint64_t>("18446744073709551615").second, ConversionOk);
  EXPECT_EQ(toBuiltIn<uint64_t>("18446744073709551616"), std::make_pair(int64_t{0}, ConversionOverflow));
  // Leading zeros do not count towards an overflow: this text has 23 digits, more than any
  // uint64_t needs, and is still 1.
  EXPECT_EQ(toBuiltIn<uint64_t>(std::string(22, '0') + "1"), std::make_pair(int64_t{1}, ConversionOk));
}

// Three bytes match no built-in type, so these converters take the width from the target length.
// The same rules hold at that width: 16777216 is 2^24 and leaves three zero bytes, and -8388609
// wraps to 8388607, stored as FF FF 7F.
TEST(BinaryIntegerTargets, TextIntoOtherLengths) {
  struct Case {
    bool isSigned;
    const char* text;
    const char* bytes;
    ConversionStatus status;
  } cases[] = {
      {false, "16777215", "FF FF FF", ConversionOk},
      {false, "16777216", "00 00 00", ConversionOverflow},
      {true, "-1", "FF FF FF", ConversionOk},
      {true, "-8388608", "00 00 80", ConversionOk},
      {true, "-8388609", "FF FF 7F", ConversionOverflow},
      {true, "x", "00 00 00", ConversionInvalid},
      {false, "-3", "03 00 00", ConversionSignLost},
  };
  for (const Case& c : cases) {
    // Left unset on purpose of the "x" row: the zeros expected there have to come from the
    // converter, even though the text is invalid.
    unsigned char target[3];
    uint32_t sourceLength = static_cast<uint32_t>(std::strlen(c.text));
    uint32_t targetLength = 3;
    ConversionStatus status;
    if (c.isSigned) {
      EditedNumericToBinaryIntegerConverter<SignedBinaryIntegerKind> converter;
      setCharacters(converter, true);
      status = converter.convert(c.text, sourceLength, target, targetLength);
    } else {
      EditedNumericToBinaryIntegerConverter<UnsignedBinaryIntegerKind> converter;
      setCharacters(converter, true);
      status = converter.convert(c.text, sourceLength, target, targetLength);
    }
    EXPECT_EQ(hex(target, 3), c.bytes) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
}

TEST(BinaryIntegerTargets, IntegersResizeBetweenLengthsAndSignedness) {
  // Widening follows the sign of the source: 80 becomes 80 FF FF when signed and 80 00 when
  // unsigned. A negative source with an unsigned target is filled with zeros instead, so FF
  // becomes FF 00 with the sign lost. When cutting, the remaining byte must still mean the same
  // number: FF FF is -1 and fits one signed byte, but FF 7F is 32767 and does not.
  struct Case {
    bool sourceSigned;
    std::string source;
    bool targetSigned;
    uint32_t targetLength;
    const char* bytes;
    ConversionStatus status;
  } cases[] = {
      {true, "\xFF\x7F", true, 1, "FF", ConversionOverflow},
      {true, "\xFF\xFF", true, 1, "FF", ConversionOk},
      {false, "\x80", true, 1, "80", ConversionOverflow},
      {false, "\x80", true, 2, "80 00", ConversionOk},
      {true, "\xFF", false, 2, "FF 00", ConversionSignLost},
      {true, "\xFF\xFF", false, 1, "FF", ConversionSignLost},
      {true, "\x80", true, 3, "80 FF FF", ConversionOk},
      {false, "\x34\x12\x00", false, 2, "34 12", ConversionOk},
      {false, "\x34\x12\x01", false, 2, "34 12", ConversionOverflow},
  };
  for (const Case& c : cases) {
    // Signedness is a template argument, so the two run-time flags have to pick one of four types,
    // held through their common base.
    std::unique_ptr<ValueFormatConverter> converter;
    if (c.sourceSigned && c.targetSigned) {
      converter.reset(new BinaryIntegerConverter<SignedBinaryIntegerKind, SignedBinaryIntegerKind>());
    } else if (c.sourceSigned) {
      converter.reset(new BinaryIntegerConverter<SignedBinaryIntegerKind, UnsignedBinaryIntegerKind>());
    } else if (c.targetSigned) {
      converter.reset(new BinaryIntegerConverter<UnsignedBinaryIntegerKind, SignedBinaryIntegerKind>());
    } else {
      converter.reset(new BinaryIntegerConverter<UnsignedBinaryIntegerKind, UnsignedBinaryIntegerKind>());
    }
    unsigned char target[8];
    uint32_t sourceLength = static_cast<uint32_t>(c.source.size());
    uint32_t targetLength = c.targetLength;
    EXPECT_EQ(converter->convert(c.source.data(), sourceLength, target, targetLength), c.status)
        << c.bytes;
    EXPECT_EQ(hex(target, c.targetLength), c.bytes);
  }
}

TEST(BinaryIntegerTargets, PrecisionAndScaleShapeTheDigitText) {
  // The scale moves the decimal point before rounding: 12.345 at scale 2 is 1234.5 and gives
  // +1235. The precision limits the digits: 1234 at scale 2 is 123400, and only the last five,
  // 23400, are kept. A carry counts too: 99.96 at scale 1 rounds to 1000, which fits precision 4
  // but overflows precision 3 and leaves a bare "0".
  struct Case {
    int32_t scale;
    int32_t precision;
    const char* text;
    const char* digits;
    ConversionStatus status;
  } cases[] = {
      {2, 5, "12.345", "+1235", ConversionInexact},
      {2, 5, "1.2", "+120", ConversionOk},
      {2, 5, "-0.004", "-00", ConversionInexact},
      {2, 5, "1234", "+23400", ConversionOverflow},
      {2, 5, "  ", "+", ConversionOk},
      {0, 3, "7.5", "+8", ConversionInexact},
      {0, 3, "12", "+12", ConversionOk},
      {1, 6, "1,234.5", "+12345", ConversionOk},
      {1, 4, "99.96", "+1000", ConversionInexact},
      {1, 3, "99.96", "0", ConversionOverflow},
      {2, 5, "12a", "", ConversionInvalid},
  };
  for (const Case& c : cases) {
    EditedNumericDecodingOptions options;
    options.setCharacters(".", 1, ",", 1);
    char area[130];
    // Both are results: the text need not begin at the front of the area, so it is read from area
    // + start.
    uint32_t start = 0, length = 0;
    ConversionStatus status = buildScaledDigitText(c.text, static_cast<uint32_t>(std::strlen(c.text)),
                                                   options, c.scale, c.precision, area, start,
                                                   length);
    EXPECT_EQ(status, c.status) << c.text;
    // An invalid text promises no digits, so the empty entry in its row is not compared.
    if (status != ConversionInvalid) {
      EXPECT_EQ(std::string(area + start, length), c.digits) << c.text;
    }
  }
  // The converter stores the scaled integer through its inner converter.
  auto* inner = new EditedNumericToBuiltInCIntegerTypeConverter<int32_t>();
  // The inner converter and the outer info each hold their own options, so the characters are set
  // on both.
  setCharacters(*inner, true);
  EditedNumericToBinaryIntegerWithPSConverter converter(inner);
  auto* info = static_cast<EditedNumericToBinaryIntegerWithPSConversionInfo*>(
      converter.getConversionInfo());
  info->setCharacters(".", 1, ",", 1);
  info->scale = 2;
  info->precision = 5;
  int32_t value = 0;
  uint32_t sourceLength = 6, targetLength = 4;
  // 12.345 is scaled and rounded to +1235 first. That text is a whole number, so the inexact
  // status has to be carried over from the rounding step.
  EXPECT_EQ(converter.convert("12.345", sourceLength, &value, targetLength), ConversionInexact);
  EXPECT_EQ(value, 1235);
  // Any value but zero will do here: it shows that invalid text makes the converter store 0 and
  // not leave the target alone.
  value = 7;
  sourceLength = 3;
  EXPECT_EQ(converter.convert("12a", sourceLength, &value, targetLength), ConversionInvalid);
  EXPECT_EQ(value, 0);
  uint32_t out = 0;
  EXPECT_FALSE(converter.getOutputLength(4, out));
}

}  // namespace TALVANE_UNITY_ID
