// Conversions among the nine decimal forms through a digit string.
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/ValueHandling/ThruDigitsNumberConversion.h"

namespace TALVANE_UNITY_ID {

// Converts values between pairs of decimal forms and compares both the bytes written and the
// status returned. A Side gives a form and its scale; make builds the converter for two Sides and
// sets its options, run performs one call inside a guarded buffer, and convert joins the two for a
// single value. Most tables put edited numeric text on one side, so that the other side's decoding
// or encoding is what decides the result. Packed bytes are written in the tables as hexadecimal
// text and pass through hex and unhex.
struct Side {
  DecimalForm form;
  int32_t scale = 0;  // packed decimal only
};

// The options belong to the decoder and encoder inside the new converter, so they can be set only
// after the factory call. Both scales are set whatever the forms are, and are 0 for a Side given
// as a bare form. The casts are on references: a converter or options object of another type
// throws std::bad_cast instead of running on with unset options.
std::unique_ptr<ValueFormatConverterImp> make(Side source, Side target) {
  std::unique_ptr<ValueFormatConverterImp> converter(
      newThruDigitsNumberConverter(source.form, target.form));
  auto& properties = dynamic_cast<ThruDigitsNumberConverterProperties&>(*converter);
  properties.getDecoder().getOptions()->scale = source.scale;
  properties.getEncoder().getOptions()->setScale(target.scale);
  // With '.' as decimal and ',' as grouping character a source such as 1,234,567.8 decodes. The
  // encoder below is given just the decimal character, and the same value comes out as 1234567.8.
  if (source.form == DecimalForm::EN) {
    auto& options = dynamic_cast<DigitsOutputENDecodingOptions&>(*properties.getDecoder().getOptions());
    options.setCharacters(".", 1, ",", 1);
  }
  if (target.form == DecimalForm::EN) {
    auto& options = dynamic_cast<DigitsInputENEncodingOptions&>(*properties.getEncoder().getOptions());
    options.decimalCharacter = '.';
  }
  return converter;
}

struct Result {
  ConversionStatus status;
  std::string bytes;
};

// The capacity must stay below 128, because target[capacity] is read as a guard byte. The
// converter receives the capacity in targetLength and leaves there the number of bytes it
// produced, which becomes the size of r.bytes.
Result run(ValueFormatConverter& converter, const std::string& source, uint32_t capacity) {
  unsigned char target[128];
  std::memset(target, '#', sizeof target);
  uint32_t sourceLength = static_cast<uint32_t>(source.size());
  uint32_t targetLength = capacity;
  Result r;
  r.status = converter.convert(source.data(), sourceLength, target, targetLength);
  EXPECT_LE(targetLength, capacity);
  EXPECT_EQ(target[capacity], '#') << "wrote past the target";
  r.bytes.assign(reinterpret_cast<char*>(target), targetLength);
  return r;
}

Result convert(Side source, Side target, const std::string& bytes, uint32_t capacity) {
  auto converter = make(source, target);
  return run(*converter, bytes, capacity);
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Reading each byte as unsigned char keeps c >> 4 between 0 and 15; a negative char, as for byte
  // 0x9C where char is signed, would index before the table.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string unhex(const std::string& text) {
  std::string out;
  // Steps of three skip the blank between pairs, and the bound amounts to i < text.size(). For "12
  // 3C" the size is 5, so i takes 0 and 3 and yields the bytes 0x12 and 0x3C.
  for (size_t i = 0; i + 1 < text.size() + 1; i += 3) {
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return out;
}

constexpr DecimalForm AN = DecimalForm::AN, EN = DecimalForm::EN, PD = DecimalForm::PD,
                      LS = DecimalForm::LS, LP = DecimalForm::LP, LZ = DecimalForm::LZ,
                      TS = DecimalForm::TS, TP = DecimalForm::TP, ZD = DecimalForm::ZD;

TEST(ThruDigits, EveryPairHasAConverterThatCannotTellItsOutputLength) {
  const DecimalForm forms[] = {AN, EN, PD, LS, LP, LZ, TS, TP, ZD};
  for (DecimalForm s : forms) {
    for (DecimalForm t : forms) {
      auto converter = make({s}, {t});
      ASSERT_NE(converter, nullptr);
      // 77 is a marker: getOutputLength has to return false and also leave its argument untouched.
      uint32_t out = 77;
      EXPECT_FALSE(converter->getOutputLength(10, out));
      EXPECT_EQ(out, 77u);
    }
  }
}

TEST(ThruDigits, TextSourcesIntoTextTargets) {
  struct Case {
    Side source;
    const char* value;
    Side target;
    // For fixed-width targets this is the field width, filled up with leading zeros; for edited
    // text it is an upper limit. 12.345 gives 12.35 in five characters, but in one character just
    // the low integer digit 2, with overflow.
    uint32_t capacity;
    // An undecodable source still yields a zero value: 12A fills a three-digit field with 000, and
    // edited text becomes 0.
    const char* result;
    // A signed field gets a plus when its digits end up zero, even through rounding or cutting:
    // -.3 gives +00 and -1000 in four characters gives +000. Edited text keeps the minus, so -000
    // reads as -0. Into an unsigned field -0 is accepted, while -0.3 counts as a lost sign
    // although it rounds to 000.
    ConversionStatus status;
  } cases[] = {
      {{AN}, "00012", {AN}, 3, "012", ConversionOk},
      {{AN}, "1234", {AN}, 3, "234", ConversionOverflow},
      {{AN}, "12A", {AN}, 3, "000", ConversionInvalid},
      {{AN}, "+123", {AN}, 3, "000", ConversionInvalid},
      {{AN}, "", {AN}, 2, "00", ConversionOk},
      {{EN}, "-12.5", {AN}, 3, "013", ConversionSignLost},
      {{EN}, "-0", {AN}, 3, "000", ConversionOk},
      {{EN}, "-0.3", {AN}, 3, "000", ConversionSignLost},
      {{EN}, "1.25", {AN}, 3, "001", ConversionInexact},
      {{EN}, "1.5", {AN}, 3, "002", ConversionInexact},
      {{EN}, "1.05", {AN}, 3, "001", ConversionInexact},
      {{EN}, "1.00", {AN}, 3, "001", ConversionOk},
      {{EN}, "999.5", {AN}, 3, "000", ConversionOverflow},
      {{EN}, "12.49", {AN}, 4, "0012", ConversionInexact},
      {{EN}, "12.50", {AN}, 4, "0013", ConversionInexact},
      {{EN}, "12 ", {EN}, 8, "0", ConversionInvalid},
      {{EN}, "-", {EN}, 8, "-0", ConversionOk},
      {{EN}, "1,234,567.8", {EN}, 12, "1234567.8", ConversionOk},
      {{EN}, "12.345", {EN}, 5, "12.35", ConversionInexact},
      {{EN}, "12.345", {EN}, 1, "2", ConversionOverflow},
      {{EN}, "-5", {LS}, 3, "-05", ConversionOk},
      {{EN}, "-5", {TS}, 3, "05-", ConversionOk},
      {{EN}, "-5", {LP}, 3, "}05", ConversionOk},
      {{EN}, "-.3", {LS}, 3, "+00", ConversionInexact},
      {{EN}, "-.7", {LS}, 3, "-01", ConversionInexact},
      {{EN}, "-1000", {LS}, 4, "+000", ConversionOverflow},
      {{LS}, "-000", {AN}, 3, "000", ConversionOk},
      {{LS}, "-000", {LS}, 4, "+000", ConversionOk},
      {{LS}, "-000", {EN}, 4, "-0", ConversionOk},
      {{TS}, "000-", {TS}, 4, "000+", ConversionOk},
      {{LS}, "-12", {AN}, 0, "", ConversionSignLost},
      {{LS}, "+12", {LS}, 0, "", ConversionOverflow},
  };
  for (const Case& c : cases) {
    Result r = convert(c.source, c.target, c.value, c.capacity);
    EXPECT_EQ(r.bytes, c.result) << '"' << c.value << '"';
    EXPECT_EQ(r.status, c.status) << '"' << c.value << '"';
  }
}

// A separate sign may be '+', '-' or blank, and a lone sign reads as zero. In LP and TP one
// character holds sign and digit, so J23 is -123 and 12R is -129; LZ and ZD use plain digits for
// plus and p to y for minus. A sign character anywhere but in its form's own position makes the
// value invalid.
TEST(ThruDigits, SignPositionsDecodeByTheirKind) {
  struct Case {
    DecimalForm form;
    // The literal "\xC1" "23" has to stay in two pieces, since a hexadecimal escape would
    // otherwise take in the digits after it.
    const char* value;
    const char* text;  // the value as edited numeric text; "" for invalid
  } cases[] = {
      {LS, "+12", "12"},   {LS, " 12", "12"},   {LS, "-12", "-12"},  {LS, "012", ""},
      {LS, "*12", ""},     {LS, "+", "0"},      {LS, " ", "0"},      {LS, "-", "-0"},
      {LS, "-0042", "-42"}, {LS, "+12 3", ""},  {LS, "+123 ", ""},
      {TS, "12+", "12"},   {TS, "12 ", "12"},   {TS, "12-", "-12"},  {TS, "12+ ", ""},
      {TS, "12*", ""},     {TS, " 123+", ""},
      {LP, "{12", "12"},   {LP, "012", "12"},   {LP, "A23", "123"},  {LP, "}12", "-12"},
      {LP, "!12", "-12"},  {LP, ":12", "-12"},  {LP, "J23", "-123"}, {LP, "?00", "0"},
      {LP, "]00", "-0"},   {LP, "a23", ""},     {LP, " 23", ""},     {LP, "+23", ""},
      {LP, "1C2", ""},     {LP, "C12", "312"},  {LP, "J000", "-1000"},
      {LZ, "123", "123"},  {LZ, "q23", "-123"}, {LZ, "p00", "-0"},   {LZ, "J23", ""},
      {LZ, "{23", ""},     {LZ, " 23", ""},     {LZ, "y12", "-912"},
      {TP, "12{", "120"},  {TP, "12R", "-129"}, {TP, "12C", "123"},  {TP, "0000J", "-1"},
      {TP, "00}", "-0"},   {TP, "1A3C", ""},    {TP, "12p", ""},
      {ZD, "12y", "-129"}, {ZD, "129", "129"},  {ZD, "12p", "-120"}, {ZD, "12C", ""},
      {ZD, "12}", ""},     {ZD, "12\xB9", ""},  {LP, "\xC1" "23", ""},
  };
  // Ten characters hold the longest expected text, so a status other than ok comes from decoding
  // and not from lack of room.
  for (const Case& c : cases) {
    Result r = convert({c.form}, {EN}, c.value, 10);
    if (c.text[0] == '\0') {
      EXPECT_EQ(r.status, ConversionInvalid) << c.value;
      EXPECT_EQ(r.bytes, "0") << c.value;
    } else {
      EXPECT_EQ(r.status, ConversionOk) << c.value;
      EXPECT_EQ(r.bytes, c.text) << c.value;
    }
  }
}

// The field is three characters wide for each form. A separate sign uses one of them, so 120
// becomes +20 with overflow, whereas the overpunched forms keep three digits: A20 in front, 12{ at
// the end. -0 is written with a plus, as in {00.
TEST(ThruDigits, SignPositionsEncodeByTheirKind) {
  struct Case {
    const char* value;
    const char* ls;
    const char* lp;
    const char* lz;
    const char* ts;
    const char* tp;
    const char* zd;
    ConversionStatus separateStatus;
  } cases[] = {
      {"5", "+05", "{05", "005", "05+", "00E", "005", ConversionOk},
      {"-5", "-05", "}05", "p05", "05-", "00N", "00u", ConversionOk},
      {"120", "+20", "A20", "120", "20+", "12{", "120", ConversionOverflow},
      {"-129", "-29", "J29", "q29", "29-", "12R", "12y", ConversionOverflow},
      {"-0", "+00", "{00", "000", "00+", "00{", "000", ConversionOk},
  };
  for (const Case& c : cases) {
    const std::pair<DecimalForm, const char*> targets[] = {
        {LS, c.ls}, {LP, c.lp}, {LZ, c.lz}, {TS, c.ts}, {TP, c.tp}, {ZD, c.zd}};
    for (const auto& [form, expected] : targets) {
      Result r = convert({EN}, {form}, c.value, 3);
      EXPECT_EQ(r.bytes, expected) << c.value << " form " << static_cast<int>(form);
      // LS and TS have one digit less than the others, so they alone take the status from the
      // table.
      const bool separate = form == LS || form == TS;
      EXPECT_EQ(r.status, separate ? c.separateStatus : ConversionOk) << c.value;
    }
  }
  // Decoding and encoding again with the same kind normalises the sign position.
  EXPECT_EQ(convert({LP}, {LP}, "?12", 3).bytes, "{12");
  // '!' decodes as minus with digit 0. With zero digits the encoder turns that into the plus form
  // '{', while !12 keeps its minus and gets the usual '}'.
  EXPECT_EQ(convert({LP}, {LP}, "!00", 3).bytes, "{00");
  EXPECT_EQ(convert({LP}, {LP}, "!12", 3).bytes, "}12");
  // A bare leading digit is accepted as plus, but written back overpunched: 3 becomes C.
  EXPECT_EQ(convert({LP}, {LP}, "312", 3).bytes, "C12");
  EXPECT_EQ(convert({LS}, {LS}, " 12", 3).bytes, "+12");
}

// The low nibble of the last byte is the sign: B and D are minus, A, C, E and F plus, and a digit
// there is invalid. The other nibbles must be 0 to 9, so 1A 3C and 12 AC fail.
TEST(ThruDigits, PackedDecimalsDecodeWithTheirScale) {
  struct Case {
    const char* bytes;
    // The scale counts fraction digits: 0123456 with scale 2 reads as 1234.56, and 12300 as 123
    // because trailing fraction zeros are dropped. A negative scale appends zeros, so 123 with -2
    // is 12300.
    int32_t scale;
    const char* text;
  } cases[] = {
      {"12 3C", 0, "123"},        {"12 3D", 0, "-123"},      {"12 3B", 0, "-123"},
      {"12 3A", 0, "123"},        {"12 3E", 0, "123"},       {"12 3F", 0, "123"},
      {"7C", 0, "7"},             {"0C", 0, "0"},            {"0D", 0, "-0"},
      {"00 00 0D", 0, "-0"},      {"01 23 45 6C", 2, "1234.56"},
      {"00 00 5C", 3, "0.005"},   {"12 30 0C", 2, "123"},    {"00 0C", 2, "0"},
      {"12 3C", -2, "12300"},     {"1A 3C", 0, ""},          {"A2 3C", 0, ""},
      {"12 AC", 0, ""},           {"12 35", 0, ""},
  };
  for (const Case& c : cases) {
    Result r = convert({PD, c.scale}, {EN}, unhex(c.bytes), 20);
    if (c.text[0] == '\0') {
      EXPECT_EQ(r.status, ConversionInvalid) << c.bytes;
      EXPECT_EQ(r.bytes, "0") << c.bytes;
    } else {
      EXPECT_EQ(r.status, ConversionOk) << c.bytes;
      EXPECT_EQ(r.bytes, c.text) << c.bytes << " scale " << c.scale;
    }
  }
  // -123 with scale 1 is -12.3. The three-digit field has no fraction, so the .3 is rounded off
  // and reported as inexact.
  Result r = convert({PD, 1}, {LS}, unhex("12 3D"), 4);
  EXPECT_EQ(r.bytes, "-012");
  EXPECT_EQ(r.status, ConversionInexact);
}

TEST(ThruDigits, PackedDecimalsEncodeScaledAndRounded) {
  // Expected bytes computed with Python's decimal module: quantize(Decimal(1).scaleb(-scale),
  // ROUND_HALF_UP), the digits packed with sign C or D.
  struct Case {
    const char* value;
    // The value is shifted by the scale before rounding: 98765 with scale -2 becomes 987.65, then
    // 988. 1.5 with scale 2 becomes 150 and loses nothing.
    int32_t scale;
    // Counted in bytes. The sign takes one nibble, so n bytes hold 2n - 1 digits: two bytes keep
    // 345 of 12345 and report overflow.
    uint32_t capacity;
    const char* bytes;
    ConversionStatus status;
  } cases[] = {
      {"123", 0, 2, "12 3C", ConversionOk},
      {"-123", 0, 2, "12 3D", ConversionOk},
      {"12345", 0, 2, "34 5C", ConversionOverflow},
      {"-1000", 0, 2, "00 0C", ConversionOverflow},
      {"1.5", 2, 2, "15 0C", ConversionOk},
      {"1.5", -1, 2, "00 0C", ConversionInexact},
      {"1.5", 1, 2, "01 5C", ConversionOk},
      {"999.5", 0, 2, "00 0C", ConversionOverflow},
      {"-.7", 0, 1, "1D", ConversionInexact},
      {"-.3", 0, 1, "0C", ConversionInexact},
      {"-0", 0, 2, "00 0C", ConversionOk},
      {"12345.678", 2, 4, "12 34 56 8C", ConversionInexact},
      {"-0.005", 2, 2, "00 1D", ConversionInexact},
      {"-0.0049", 2, 2, "00 0C", ConversionInexact},
      {"98765", -2, 3, "00 98 8C", ConversionInexact},
      {"0.001", 5, 3, "00 10 0C", ConversionOk},
  };
  for (const Case& c : cases) {
    Result r = convert({EN}, {PD, c.scale}, c.value, c.capacity);
    EXPECT_EQ(hex(r.bytes), c.bytes) << c.value << " scale " << c.scale;
    EXPECT_EQ(r.status, c.status) << c.value << " scale " << c.scale;
  }
}

// The text is 80 digits long: a 9, 78 zeros and a 1. Nonzero digits at both ends show a loss on
// either side.
TEST(ThruDigits, LongValuesUseAGrownDigitBuffer) {
  const std::string digits = "9" + std::string(78, '0') + "1";
  // 'I' is an overpunched +9, so it replaces the leading 9 of the text.
  Result r = convert({LP}, {EN}, "I" + digits.substr(1), 100);
  EXPECT_EQ(r.status, ConversionOk);
  EXPECT_EQ(r.bytes, digits);
  // 'J' is an overpunched -1 and stands for the closing 1, which makes the whole value negative.
  r = convert({TP}, {EN}, digits.substr(0, 79) + "J", 100);
  EXPECT_EQ(r.bytes, "-" + digits);
  // 99 nibbles with a scale of 2 into an 80-digit zoned value.
  std::string packed(50, '\x11');
  packed[49] = '\x1C';
  // The scale leaves 97 integer digits and the fraction .11, which rounds down. The low 80 integer
  // digits are kept, and overflow is reported although a fraction was dropped as well.
  r = convert({PD, 2}, {ZD}, packed, 80);
  EXPECT_EQ(r.status, ConversionOverflow);
  EXPECT_EQ(r.bytes, std::string(80, '1'));
}

TEST(ThruDigits, PackedRoundTripAgreesWithZonedValues) {
  // Every value of up to 9 digits written as a trailing-separate-sign decimal, packed, and read
  // back keeps its digits and sign.
  std::mt19937 random(12345);
  // Both scales stay 0, so the nine digits pass through as an integer in each direction.
  auto packer = make({TS}, {PD});
  auto reader = make({PD}, {TS});
  for (int i = 0; i < 2000; ++i) {
    std::string value = std::to_string(random() % 1000000000u);
    // The modulus keeps the number to at most nine digits, so 9 - value.size() cannot wrap around.
    value = std::string(9 - value.size(), '0') + value + (random() % 2 ? "-" : "+");
    // Zero is written back with a plus, so a minus drawn for nine zeros could not survive the
    // round trip.
    if (value.substr(0, 9) == "000000000") value[9] = '+';
    // Five bytes hold nine digits and the sign nibble; the way back needs ten characters for nine
    // digits and a separate sign.
    Result packed = run(*packer, value, 5);
    ASSERT_EQ(packed.status, ConversionOk) << value;
    Result back = run(*reader, packed.bytes, 10);
    ASSERT_EQ(back.status, ConversionOk);
    EXPECT_EQ(back.bytes, value);
  }
}

// One converter object is called by four threads at the same time, so convert must not keep the
// state of a value in the object.
TEST(ThruDigits, OneConverterServesSeveralThreads) {
  auto converter = make({PD, 2}, {EN});
  const std::string packed = unhex("01 23 45 6C");
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock; they are read after the
  // joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        unsigned char target[16];
        // convert takes both lengths by reference and changes the target length, so they are set
        // afresh for each call.
        uint32_t sourceLength = 4;
        uint32_t targetLength = sizeof target;
        ConversionStatus status = converter->convert(packed.data(), sourceLength, target,
                                                     targetLength);
        if (status != ConversionOk ||
            std::string(reinterpret_cast<char*>(target), targetLength) != "1234.56") {
          ++failures[t];
        }
      }
    });
  }
  // Joining comes before the counters are read, and a std::thread destroyed while still joinable
  // would end the program.
  for (auto& thread : threads) thread.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

// The picture has seven digits, which take four packed bytes, seven overpunched characters or
// eight with a separate sign. For -12345 the last digit 5 becomes u in trailing form, while in
// leading form the first 0 becomes p.
TEST(ThruDigits, AgreesWithGnuCobolDataLayouts) {
  // Bytes a GnuCOBOL 3 program wrote for PIC S9(5)V99 as COMP-3, DISPLAY (sign trailing
  // overpunched), SIGN LEADING SEPARATE, SIGN TRAILING SEPARATE and SIGN LEADING (overpunched),
  // for the values 123.45, -123.45, 0, -0.07, 99999.99 and -12345.6.
  struct Case {
    const char* text;  // the value times 100, as edited numeric text
    const char* packed;
    const char* zd;
    const char* ls;
    const char* ts;
    const char* lz;
  } cases[] = {
      {"12345", "00 12 34 5C", "0012345", "+0012345", "0012345+", "0012345"},
      {"-12345", "00 12 34 5D", "001234u", "-0012345", "0012345-", "p012345"},
      {"0", "00 00 00 0C", "0000000", "+0000000", "0000000+", "0000000"},
      {"-7", "00 00 00 7D", "000000w", "-0000007", "0000007-", "p000007"},
      {"9999999", "99 99 99 9C", "9999999", "+9999999", "9999999+", "9999999"},
      {"-1234560", "12 34 56 0D", "123456p", "-1234560", "1234560-", "q234560"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(convert({EN}, {PD}, c.text, 4).bytes), c.packed) << c.text;
    EXPECT_EQ(convert({EN}, {ZD}, c.text, 7).bytes, c.zd) << c.text;
    EXPECT_EQ(convert({EN}, {LS}, c.text, 8).bytes, c.ls) << c.text;
    EXPECT_EQ(convert({EN}, {TS}, c.text, 8).bytes, c.ts) << c.text;
    EXPECT_EQ(convert({EN}, {LZ}, c.text, 7).bytes, c.lz) << c.text;
    // And back: every layout reads as the same value.
    const std::string value = c.text;
    // Decoding drops the leading zeros of the layouts, so the result equals the short text again.
    EXPECT_EQ(convert({PD}, {EN}, unhex(c.packed), 12).bytes, value);
    EXPECT_EQ(convert({ZD}, {EN}, c.zd, 12).bytes, value);
    EXPECT_EQ(convert({LS}, {EN}, c.ls, 12).bytes, value);
    EXPECT_EQ(convert({TS}, {EN}, c.ts, 12).bytes, value);
    EXPECT_EQ(convert({LZ}, {EN}, c.lz, 12).bytes, value);
  }
  // With the scale of the COBOL picture the packed bytes read as the decimal value.
  EXPECT_EQ(convert({PD, 2}, {EN}, unhex("12 34 56 0D"), 12).bytes, "-12345.6");
}

}  // namespace TALVANE_UNITY_ID
