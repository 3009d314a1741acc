// Field encoding routines between foreign and native representations, the embedded-sign
// re-encoding, and value conversion across byte orders.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhfdspec.h"
#include "engine/conversions/vhfldenc.h"
#include "engine/conversions/vhgvconv.h"
#include "engine/conversions/vhsignfm.h"
#include "engine/conversions/vhhexflt.h"

namespace TALVANE_UNITY_ID {

using Bytes = std::vector<unsigned char>;

// Runs the conversion routines on short byte strings and compares both the returned code and the
// bytes written, where 42 is success and other numbers name a failure. The fixture builds the
// encoding descriptors, and vhfdspec turns such a descriptor into the record that the decimal
// routines read. Value conversion takes descriptors directly, along with scratch buffers for the
// native form of each side. The last test checks which routine is chosen for a pair of types.
class FieldEncodingTest : public DefinitionsTest {
 protected:
  // A field's encoding words: the charset or byte order, the sign input mode (1 zoned, sign in
  // the high half-byte) and the sign convention (2: A, C, E, F plus; B, D minus).
  static FieldEncodingDescriptor encoding(int code, int32_t mode = 0, int32_t convention = 0) {
    FieldEncodingDescriptor d{};
    d.code = code;
    // The mode and convention are written by byte offset, 4 and 8, so this helper depends on the
    // descriptor's layout and must change with it.
    std::memcpy(reinterpret_cast<unsigned char*>(&d) + 4, &mode, 4);
    std::memcpy(reinterpret_cast<unsigned char*>(&d) + 8, &convention, 4);
    return d;
  }
  // A record reading IBM 037 zoned fields (digits F0-F9, sign in the high half-byte) into ASCII.
  DecimalTranslationRecord ebcdicReading(int keepSign = 0) {
    FieldEncodingDescriptor field = encoding(3, 1, 2);
    auto* r = static_cast<DecimalTranslationRecord*>(vhfdspec(6, &field, 1));
    // Working on a copy keeps the changed keepSign out of the record that vhfdspec handed back.
    DecimalTranslationRecord copy = *r;
    copy.keepSign = keepSign;
    return copy;
  }
};

TEST_F(FieldEncodingTest, HexadecimalFloatingPointReadsAsNativeValues) {
  // The first two numbers name the source and target forms: 3 is hexadecimal, 1 native single and
  // 2 native double.
  const FloatConversionRecord toSingle{3, 1, 1, 1, 0};
  const FloatConversionRecord toDouble{3, 2, 1, 2, 0};
  struct Case {
    Bytes hex;
    double value;
  } cases[] = {
      {{0x41, 0x10, 0x00, 0x00}, 1.0},
      {{0xC1, 0x10, 0x00, 0x00}, -1.0},
      {{0x42, 0x64, 0x00, 0x00}, 100.0},
      {{0x40, 0x80, 0x00, 0x00}, 0.5},
      {{0x00, 0x00, 0x00, 0x00}, 0.0},
      {{0x41, 0x13, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}, 1.2},
  };
  // The first byte holds the sign and a power of 16 offset by 64. For 42 64 00 00 the power is 2
  // and the fraction 0x64/256, so the value is 0.390625 * 256 = 100.
  for (const auto& c : cases) {
    ConversionStatus status{0, -1, -1};
    if (c.hex.size() == 4) {
      // The starting -7 matters for the zero row, where an untouched 0 would look like a correct
      // result.
      float f = -7;
      EXPECT_EQ(vhfcflfl(c.hex.data(), 4, &f, 4, &toSingle, &status), 42);
      EXPECT_EQ(f, static_cast<float>(c.value));
    }
    double d = -7;
    EXPECT_EQ(vhfcflfl(c.hex.data(), static_cast<int32_t>(c.hex.size()), &d, 8, &toDouble,
                       &status),
              42);
    // The tolerance scales with the value, so it shrinks to nothing for 0.0, which must come back
    // exactly.
    EXPECT_NEAR(d, c.value, std::fabs(c.value) * 1e-15) << c.value;
  }
  // Beyond single precision: 74 above, 82 below, the narrowed value written.
  ConversionStatus quiet{0, -1, -1};
  float f = 0;
  // This is just under 16^63, or 2^252, while a single ends just below 2^128.
  const Bytes huge{0x7F, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(vhfcflfl(huge.data(), 4, &f, 4, &toSingle, &quiet), 74);
  EXPECT_TRUE(std::isinf(f));
  // This is 16^-64, or 2^-256, far below the smallest single, 2^-149.
  const Bytes tiny{0x01, 0x10, 0x00, 0x00};
  EXPECT_EQ(vhfcflfl(tiny.data(), 4, &f, 4, &toSingle, &quiet), 82);
}

TEST_F(FieldEncodingTest, NativeValuesWriteBackAsHexadecimalFloatingPoint) {
  const FloatConversionRecord fromDouble{2, 3, 2, 1, 0};
  // The 8-byte form has 56 fraction bits, at most three of them leading zeros, so at least 53
  // remain and a double survives the trip there and back.
  for (double v : {1.0, -1.0, 100.0, 0.15625, 123456.0, -0.001}) {
    unsigned char hex[8];
    ASSERT_EQ(vhfcflfl(&v, 8, hex, 8, &fromDouble, nullptr), 42);
    const FloatConversionRecord back{3, 2, 1, 2, 0};
    double d = 0;
    vhfcflfl(hex, 8, &d, 8, &back, nullptr);
    EXPECT_NEAR(d, v, std::fabs(v) * 1e-15) << v;
  }
  // A round trip would not notice the same mistake made in both directions, so one value is also
  // checked byte by byte.
  double hundred = 100.0;
  unsigned char hex[4];
  vhdouble_to_hexfloat(hundred, hex, 4, nullptr);
  EXPECT_EQ(Bytes(hex, hex + 4), (Bytes{0x42, 0x64, 0x00, 0x00}));
}

TEST_F(FieldEncodingTest, PackedSignIsKeptOrMadeFOrRefused) {
  struct Case {
    Bytes packed;
    int keepSign;
    int code;
    Bytes out;
  } cases[] = {
      {{0x12, 0x3C}, 0, 42, {0x12, 0x3F}},
      {{0x12, 0x3C}, 1, 42, {0x12, 0x3C}},
      {{0x12, 0x3D}, 1, 42, {0x12, 0x3D}},
      {{0x12, 0x3D}, 0, 83, {0x12, 0x3D}},
      {{0x1A, 0x3C}, 0, 83, {0x1A, 0x3C}},  // a digit half-byte above 9
  };
  // The last half-byte is the sign, so 12 3C is +123. Without keepSign a plus becomes F and a
  // minus is refused with 83. The refused rows still expect the input bytes in the output.
  for (const auto& c : cases) {
    DecimalTranslationRecord r = ebcdicReading(c.keepSign);
    Bytes out(c.packed.size());
    ConversionStatus status{0, -1, -1};
    EXPECT_EQ(vh_encode_packed(c.packed.data(), static_cast<int32_t>(c.packed.size()), out.data(),
                               static_cast<int32_t>(out.size()), &r, &status),
              c.code);
    EXPECT_EQ(out, c.out);
  }
}

TEST_F(FieldEncodingTest, ZonedEbcdicFieldsReadIntoAsciiSignForms) {
  FieldEncodingDescriptor field = encoding(3, 1, 2);
  auto* r = static_cast<DecimalTranslationRecord*>(vhfdspec(3, &field, 1));
  auto* t = static_cast<DecimalTranslationRecord*>(vhfdspec(5, &field, 1));
  struct Case {
    FieldEncodingRoutine routine;
    const DecimalTranslationRecord* record;
    Bytes in;
    std::string out;
    int code;
  } cases[] = {
      {vh_encode_leading_embedded, r, {0xD1, 0xF2, 0xF3}, "J23", 42},   // -123
      {vh_encode_leading_embedded, r, {0xC0, 0xF0}, "{0", 42},          // +00
      {vh_encode_trailing_embedded, t, {0xF1, 0xF2, 0xD5}, "12N", 42},  // -125
      {vh_encode_unsigned_decimal, t, {0xF4, 0xF2}, "42", 42},
      {vh_encode_leading_embedded, r, {0xD1, 0x40, 0xF3}, "J 3", 83},  // a blank among digits
  };
  // In D1 F2 F3 the high half D means minus and the low half is the digit 1, which together become
  // 'J'; F2 and F3 become plain '2' and '3'.
  for (const auto& c : cases) {
    // The '?' filler would show any position left unwritten, also in the refused row, whose blank
    // still arrives as an ASCII blank.
    std::string out(c.in.size(), '?');
    ConversionStatus status{0, -1, -1};
    EXPECT_EQ(c.routine(c.in.data(), static_cast<int32_t>(c.in.size()), out.data(),
                        static_cast<int32_t>(out.size()), c.record, &status),
              c.code);
    EXPECT_EQ(out, c.out);
  }
}

TEST_F(FieldEncodingTest, SignBytesReencodeInBothForms) {
  DecimalTranslationRecord r{};
  r.inputMode = 2;
  r.outputMode = 2;
  struct Case {
    unsigned char in;
    int32_t code;
    unsigned char out;
    int invalid;
  } cases[] = {
      {'N', 5, 'N', 0}, {'N', 7, 'N', 1},  // form 2 cannot read a form-1 byte
      {'u', 7, 'u', 0}, {'}', 3, '}', 0},  {'5', 18, '5', 0}, {'#', 5, '#', 1},
  };
  // The answer here is a flag, 1 for an invalid byte, and not a status code like 42. An invalid
  // byte is still copied to the output.
  for (const auto& c : cases) {
    unsigned char out = 0;
    EXPECT_EQ(vhmvesgn(c.in, &out, c.code, &r), c.invalid) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
  r.outputMode = 1;  // form 1 written whatever the code
  unsigned char out = 0;
  // 'u' and 'N' both stand for a minus sign on the digit 5, so only the form changes and not the
  // value.
  vhmvesgn('u', &out, 7, &r);
  EXPECT_EQ(out, 'N');
}

TEST_F(FieldEncodingTest, BigEndianIntegerConvertsToSeparateSignText) {
  FieldEncodingDescriptor big = encoding(1);
  const Bytes value{0x00, 0x00, 0x01, 0x00};
  // The scratch buffers match the native length of their side: 4 bytes for the integer and 11 for
  // the text.
  unsigned char nativeSource[4];
  char nativeResult[11];
  char target[11];
  ValueConverter converter = vh_value_converter(8, &big, 4, 2, nullptr, 11);
  ASSERT_NE(converter, nullptr);
  EXPECT_EQ(converter(value.data(), 4, 8, &big, nativeSource, target, 11, 2, nullptr,
                      nativeResult),
            42);
  // One sign and ten digits, padded with zeros, fill the 11 positions. Read in the wrong byte
  // order the value would be 65536 instead of 256.
  EXPECT_EQ(std::string(target, 11), "+0000000256");

  // And back into a big-endian integer.
  const char text[] = "-0000000002";
  unsigned char result[4];
  // The direction is reversed, so the scratch buffers change places with their sides. The result
  // is -2 in two's complement, high byte first.
  vhgvconv(text, 11, 2, nullptr, nativeResult, result, 4, 8, &big, nativeSource);
  EXPECT_EQ(Bytes(result, result + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST_F(FieldEncodingTest, PairWithoutRoutineLeavesTheTargetAlone) {
  EXPECT_EQ(vh_value_converter(0, nullptr, 3, 1, nullptr, 3), nullptr);
  char native[3], result[3];
  char target[3] = {'x', 'y', 'z'};
  // A missing routine still answers 42, so the code alone does not tell a caller that nothing was
  // converted.
  EXPECT_EQ(vhgvconv("abc", 3, 0, nullptr, native, target, 3, 1, nullptr, result), 42);
  EXPECT_EQ(std::string(target, 3), "xyz");
}

TEST_F(FieldEncodingTest, DescriptorOnATextSourceStops) {
  FieldEncodingDescriptor big = encoding(1);
  char native[11], result[4], target[4];
  // The death check runs the call in a child process, so the stop does not end the test program.
  EXPECT_DEATH(vhgvconv("+0000000001", 11, 2, &big, native, target, 4, 8, nullptr, result),
               "VHGVCONV");
}

TEST_F(FieldEncodingTest, RoutineChoiceByPair) {
  struct Case {
    int32_t code, target;
    FieldEncodingRoutine routine;
  } cases[] = {
      {0, 0, vhfcchch},   {8, 8, vh_encode_byte_order},  {9, 0, vh_encode_unsigned_to_key},
      {6, 6, vh_encode_packed}, {16, 16, vh_encode_edited_numeric}, {11, 10, vhfcflfl},
      {1, 2, nullptr},    {19, 19, nullptr},             {2, 2, vh_encode_separate_sign},
  };
  // Equal types on both sides can still need a routine, as 8 to 8 does for byte order, while other
  // pairs have none and answer null.
  for (const auto& c : cases) {
    EXPECT_EQ(vh_field_encoding_routine(c.code, 4, c.target, 4), c.routine)
        << c.code << "->" << c.target;
  }
}

}  // namespace TALVANE_UNITY_ID
