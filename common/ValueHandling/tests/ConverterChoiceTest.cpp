// The converter choice over whole formats: value types, decorators, character encodings (iconv
// as the oracle), raw texts (Python's base64 as the oracle), bits and large objects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>

#include "common/ValueHandling/LenDescFormatToPlainFormatConverter.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "common/ValueHandling/tests/FakeLOBObject.h"

namespace TALVANE_UNITY_ID {

using Designation = std::function<void(ValueFormatDesignator&)>;

// A fresh creator serves each call, and the caller owns the format that comes back. The
// designation has to designate a format before it returns, because getValueFormat is asked right
// after it.
std::unique_ptr<ValueFormat> format(const Designation& call) {
  ValueFormatCreatorImp creator;
  call(creator);
  return std::unique_ptr<ValueFormat>(creator.getValueFormat());
}

// Only the source ever gets a length descriptor. Both formats are destroyed on return, so a
// converter chosen here has to work without referring to them. The result is null where the pair
// has no converter, so tests check it or compare it with nullptr.
std::unique_ptr<ValueFormatConverter> choose(const Designation& source, const Designation& target,
                                             ValueFormatConversionEnvironment* environment = nullptr,
                                             bool sourceDescriptor = false) {
  auto s = format(source);
  auto t = format(target);
  s->setLengthDescriptor(sourceDescriptor);
  return std::unique_ptr<ValueFormatConverter>(createValueFormatConverter(environment, *s, *t));
}

// The bytes are cut to the target length that the converter reported, and sourceLength is the
// value it left behind, not necessarily the one passed in.
struct Result {
  std::string bytes;
  ConversionStatus status;
  std::uint32_t sourceLength;
};

// Both lengths go in as what is available and come out as what the converter reports. The buffer
// has one byte more than the room, filled with 0xEE, so a write just past the target shows up.
Result run(ValueFormatConverter& converter, const std::string& value, std::uint32_t room) {
  std::string out(room + 1, '\xEE');
  std::uint32_t sourceLength = value.size();
  std::uint32_t targetLength = room;
  ConversionStatus status = converter.convert(value.data(), sourceLength, out.data(), targetLength);
  EXPECT_EQ(out[room], '\xEE') << "wrote past the target";
  return {out.substr(0, targetLength), status, sourceLength};
}

// Collects the raw standard output of a shell command, zero bytes included, which UTF-16 and
// UTF-32 texts need. A pipe that cannot be opened gives an empty string and the exit status is not
// looked at, so a missing tool shows only as wrong or empty output.
std::string command(const std::string& line) {
  std::string output;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  // The loop variable is unsigned because a byte such as 0xC3 in a signed char would be negative
  // and its shift would index before the digits. Here it gives 12 and 3, hence "c3".
  for (unsigned char c : bytes) text += {digits[c >> 4], digits[c & 15]};
  return text;
}

TEST(ConverterChoiceTest, PairsWithoutConverterGiveNull) {
  EXPECT_EQ(choose([](auto& d) { d.designateFixedChar(4, 8); },
                   [](auto& d) { d.designatePackedDecimal(3, 0); }),
            nullptr);
  EXPECT_EQ(choose([](auto& d) { d.designateBit(8); }, [](auto& d) { d.designateFixedChar(4, 8); }),
            nullptr);
}

TEST(ConverterChoiceTest, RawCrossesValueTypesUnchanged) {
  auto converter = choose([](auto& d) { d.designateFixedChar(6, 8); },
                          [](auto& d) { d.designateFixedRaw(4); });
  ASSERT_NE(converter, nullptr);
  // Cutting six bytes to four loses only zero bytes here, so the status stays 0. The second value
  // loses the letter E and therefore reports 258.
  Result padded = run(*converter, std::string("AB\0\0\0\0", 6), 4);
  EXPECT_EQ(padded.bytes, std::string("AB\0\0", 4));
  EXPECT_EQ(padded.status, 0);
  Result cut = run(*converter, std::string("ABCDE\0", 6), 4);
  EXPECT_EQ(cut.bytes, "ABCD");
  EXPECT_EQ(cut.status, 258);
}

TEST(ConverterChoiceTest, DescriptorIntoFixedCharacterPadsWithBlanks) {
  auto converter = choose([](auto& d) { d.designateVariableChar(10, 8); },
                          [](auto& d) { d.designateFixedChar(5, 8); }, nullptr, true);
  ASSERT_NE(converter, nullptr);
  // The value starts with a two-byte length, low byte first: 3, then three characters, so 5 source
  // bytes are used. The literal is split because "\x00abc" would be read as one long hexadecimal
  // escape.
  Result r = run(*converter, std::string("\x03\x00" "abc", 5), 5);
  EXPECT_EQ(r.bytes, "abc  ");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.sourceLength, 5u);

  // Same encoding, variable target: the decorator copies alone.
  auto plain = choose([](auto& d) { d.designateVariableChar(10, 8); },
                      [](auto& d) { d.designateVariableChar(10, 8); }, nullptr, true);
  EXPECT_EQ(typeid(*plain), typeid(LenDescFormatToPlainFormatConverter));
  EXPECT_EQ(run(*plain, std::string("\x02\x00" "xy", 4), 10).bytes, "xy");
}

TEST(ConverterChoiceTest, FixedCharactersAreCutAndPaddedInTheirUnits) {
  auto ascii = choose([](auto& d) { d.designateFixedChar(5, 8); },
                      [](auto& d) { d.designateFixedChar(3, 8); });
  // Five characters go into three, but the two that are lost are blanks, so nothing counts as
  // truncated and the status is 0.
  Result r = run(*ascii, "AB   ", 3);
  EXPECT_EQ(r.bytes, "AB ");
  EXPECT_EQ(r.status, 0);

  // Encoding 3 has two bytes per character, low byte first. Two characters grow to four, and the
  // padding has to be the whole unit 0x20 0x00; filling with single blank bytes would give other
  // characters.
  auto wide = choose([](auto& d) { d.designateFixedChar(4, 3); },
                     [](auto& d) { d.designateFixedChar(8, 3); });
  EXPECT_EQ(run(*wide, std::string("A\0B\0", 4), 8).bytes, std::string("A\0B\0 \0 \0", 8));

  // From encoding 2 to 3 the bytes of each pair change places: 00 41 00 42 becomes 41 00 42 00.
  auto swap = choose([](auto& d) { d.designateVariableChar(4, 2); },
                     [](auto& d) { d.designateVariableChar(4, 3); });
  EXPECT_EQ(run(*swap, std::string("\0A\0B", 4), 4).bytes, std::string("A\0B\0", 4));
}

TEST(ConverterChoiceTest, UnicodeFormsAgreeWithIconv) {
  // The text has characters of one, two, three and four UTF-8 bytes. The last kind needs a
  // surrogate pair in UTF-16, so the 11 characters take 24 bytes there and 44 in UTF-32. It has no
  // percent sign, quote or backslash, so the shell's printf passes it on unchanged.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 z";
  struct Case {
    EncodingEnum id;
    // The names state the byte order, so iconv writes no byte order mark that the converter's
    // output would lack.
    const char* iconvName;
  } cases[] = {{2, "UTF-16BE"}, {3, "UTF-16LE"}, {5, "UTF-32BE"}, {6, "UTF-32LE"}};
  for (const auto& c : cases) {
    std::string expected = command("printf '" + text + "' | iconv -f UTF-8 -t " + c.iconvName);
    // Empty output means that the oracle itself failed, for instance because iconv is not
    // installed. Stopping here keeps that apart from a conversion error.
    ASSERT_FALSE(expected.empty());
    auto there = choose([](auto& d) { d.designateVariableChar(64, 0); },
                        [&](auto& d) { d.designateVariableChar(128, c.id); });
    ASSERT_NE(there, nullptr);
    Result out = run(*there, text, 128);
    EXPECT_EQ(hex(out.bytes), hex(expected)) << c.iconvName;
    EXPECT_EQ(out.status, 0);
    auto back = choose([&](auto& d) { d.designateVariableChar(128, c.id); },
                       [](auto& d) { d.designateVariableChar(64, 0); });
    EXPECT_EQ(run(*back, expected, 64).bytes, text) << c.iconvName;
  }
  // Across byte orders and unit sizes.
  auto cross = choose([](auto& d) { d.designateVariableChar(64, 2); },
                      [](auto& d) { d.designateVariableChar(128, 6); });
  // The emoji U+1F600 is the hard part: its surrogate pair D8 3D DE 00 has to be joined into one
  // unit, 00 F6 01 00.
  EXPECT_EQ(hex(run(*cross, command("printf '" + text + "' | iconv -f UTF-8 -t UTF-16BE"), 128).bytes),
            hex(command("printf '" + text + "' | iconv -f UTF-8 -t UTF-32LE")));

  auto broken = choose([](auto& d) { d.designateVariableChar(8, 0); },
                       [](auto& d) { d.designateVariableChar(16, 3); });
  // C0 80 is an overlong form of U+0000, which is not valid UTF-8, so it has to be refused with
  // 65282 and not turned into a zero character.
  EXPECT_EQ(run(*broken, std::string("\xC0\x80", 2), 16).status, 65282);
}

TEST(ConverterChoiceTest, NumericStringsChangeEncodingDigitByDigit) {
  auto converter = choose([](auto& d) { d.designateNumericString(3, 8); },
                          [](auto& d) { d.designateVariableChar(8, 3); });
  ASSERT_NE(converter, nullptr);
  // The leading blank is dropped, not converted, so three source characters give two target
  // characters of two bytes each.
  Result r = run(*converter, " 12", 8);
  EXPECT_EQ(r.bytes, std::string("1\0" "2\0", 4));
  EXPECT_EQ(r.status, 0);
  Result bad = run(*converter, "1A", 8);
  EXPECT_EQ(bad.status, 65282);
  // One character that is no digit discards the whole value: not even the 1 before it is reported
  // as written.
  EXPECT_EQ(bad.bytes, "");

  // A numeric string is filled up on the right with the digit zero, f0 in EBCDIC, and not with
  // blanks.
  auto padded = choose([](auto& d) { d.designateVariableChar(2, 8); },
                       [](auto& d) { d.designateNumericString(4, 13); });
  EXPECT_EQ(hex(run(*padded, "12", 4).bytes), "f1f2f0f0");
}

TEST(ConverterChoiceTest, EbcdicAndAsciiTranslate) {
  std::string expected = command("printf 'Hello, World' | iconv -f ISO-8859-1 -t IBM500");
  auto converter = choose([](auto& d) { d.designateVariableChar(12, 8); },
                          [](auto& d) { d.designateVariableChar(12, 13); });
  EXPECT_EQ(hex(run(*converter, "Hello, World", 12).bytes), hex(expected));
}

TEST(ConverterChoiceTest, LocaleAndUtf8) {
  auto converter = choose([](auto& d) { d.designateVariableChar(8, 7); },
                          [](auto& d) { d.designateVariableChar(32, 0); });
  ASSERT_NE(converter, nullptr);
  // The text stays within ASCII, whose characters have the same bytes in UTF-8, so it comes out
  // unchanged.
  EXPECT_EQ(run(*converter, "abc", 32).bytes, "abc");
}

TEST(ConverterChoiceTest, HexadecimalTexts) {
  auto toHex = choose([](auto& d) { d.designateVariableRaw(8); },
                      [](auto& d) { d.designateDisplayableHexRaw(16); });
  EXPECT_EQ(run(*toHex, "\x0A\xFF", 16).bytes, "0AFF");
  // Room for three characters holds one whole pair of digits. The second byte is left out
  // entirely, so no half byte is ever reported.
  Result short_ = run(*toHex, "\x0A\xFF", 3);
  EXPECT_EQ(short_.bytes, "0A");
  EXPECT_EQ(short_.status, 258);

  auto fromHex = choose([](auto& d) { d.designateDisplayableHexRaw(16); },
                        [](auto& d) { d.designateVariableRaw(8); });
  // Digits of either case are accepted. An odd digit at the end is an error, but the whole bytes
  // before it stay. A pair with a wrong digit still writes a byte, a zero, along with 65282. Empty
  // text is valid and gives no bytes.
  struct Case {
    const char* text;
    std::string bytes;
    ConversionStatus status;
  } cases[] = {{"0aff", "\x0A\xFF", 0}, {"0AFF", "\x0A\xFF", 0}, {"0AF", "\x0A", 65282},
               {"0G", std::string(1, '\0'), 65282}, {"", "", 0}};
  for (const auto& c : cases) {
    Result r = run(*fromHex, c.text, 8);
    EXPECT_EQ(r.bytes, c.bytes) << c.text;
    EXPECT_EQ(r.status, c.status) << c.text;
  }
}

TEST(ConverterChoiceTest, Base64AgreesWithPython) {
  auto toText = choose([](auto& d) { d.designateVariableRaw(300); },
                       [](auto& d) { d.designateDisplayableBase64Raw(500); });
  auto toRaw = choose([](auto& d) { d.designateDisplayableBase64Raw(500); },
                      [](auto& d) { d.designateVariableRaw(300); });
  // The fixed seed gives the same bytes in each run, so a failing length can be repeated. The
  // lengths lie around the groups of three bytes and the lines of 57.
  std::mt19937 random(7);
  for (std::size_t length : {0, 1, 2, 3, 56, 57, 58, 114, 115, 200}) {
    std::string data(length, '\0');
    for (auto& c : data) c = static_cast<char>(random());
    std::string expected = command("python3 -c \"import base64,sys; sys.stdout.write(base64.encodebytes(bytes.fromhex('" +
                                   hex(data) + "')).decode())\"");
    // The text ends in a line feed only where a 57-byte line ends.
    if (length % 57 != 0 && !expected.empty()) expected.pop_back();
    Result text = run(*toText, data, 500);
    EXPECT_EQ(text.bytes, expected) << length;
    EXPECT_EQ(text.status, 0);
    Result back = run(*toRaw, text.bytes, 300);
    EXPECT_EQ(hex(back.bytes), hex(data)) << length;
    EXPECT_EQ(back.status, 0);
  }
  // 57 bytes make 19 groups of four characters, 76 in all, plus the line feed. One byte more adds
  // a padded group of four, giving 81.
  EXPECT_EQ(run(*toText, std::string(57, 'x'), 500).bytes.size(), 77u);
  EXPECT_EQ(run(*toText, std::string(58, 'x'), 500).bytes.size(), 81u);
  // A line end needs room of its own.
  Result noRoom = run(*toText, std::string(57, 'x'), 76);
  EXPECT_EQ(noRoom.status, 258);
  // The nineteenth group and the line feed behind it are written together or not at all, so output
  // stops after 18 groups, 72 characters, although 76 would fit.
  EXPECT_EQ(noRoom.bytes.size(), 72u);
  EXPECT_EQ(run(*toRaw, "QQ==", 300).bytes, "A");
  // A single character carries only six bits, too few for a byte. In the next case the asterisk is
  // skipped and the rest still decodes to ABC, but the status keeps the error.
  EXPECT_EQ(run(*toRaw, "Q", 300).status, 65282);
  Result invalid = run(*toRaw, "QU*JD", 300);
  EXPECT_EQ(invalid.bytes, "ABC");
  EXPECT_EQ(invalid.status, 65282);
}

TEST(ConverterChoiceTest, Bits) {
  // A bit string starts at the highest bit of its first byte, so the byte value 1 becomes 0x80 and
  // the rest is filled with zeros. The way back turns that first bit into the byte 1.
  auto fromByte = choose([](auto& d) { d.designateByteSimulatedBit(); },
                         [](auto& d) { d.designateBit(16); });
  EXPECT_EQ(run(*fromByte, "\x01", 2).bytes, std::string("\x80\x00", 2));
  auto toByte = choose([](auto& d) { d.designateBit(16); },
                       [](auto& d) { d.designateByteSimulatedBit(); });
  EXPECT_EQ(run(*toByte, std::string("\x80\x00", 2), 1).bytes, "\x01");
  auto longer = choose([](auto& d) { d.designateBit(8); }, [](auto& d) { d.designateBit(16); });
  EXPECT_EQ(run(*longer, "\xA5", 2).bytes, std::string("\xA5\x00", 2));
  auto shown = choose([](auto& d) { d.designateDisplayableBit(); },
                      [](auto& d) { d.designateBit(8); });
  // The words count in lower case only. Text that is neither form writes a zero bit with status
  // 65282, so the byte alone does not tell "2" from "0".
  struct Case {
    const char* text;
    char bit;
    ConversionStatus status;
  } cases[] = {{"1", '\x80', 0}, {"true", '\x80', 0}, {"0", 0, 0}, {"false", 0, 0},
               {"TRUE", 0, 65282}, {"2", 0, 65282}};
  for (const auto& c : cases) {
    Result r = run(*shown, c.text, 1);
    EXPECT_EQ(r.bytes, std::string(1, c.bit)) << c.text;
    EXPECT_EQ(r.status, c.status) << c.text;
  }
}

TEST(ConverterChoiceTest, LargeObjectsGetANewReference) {
  // Declared before the converter, so it is destroyed after it.
  std::unique_ptr<ValueFormatConversionEnvironment> environment(
      newValueFormatConversionEnvironment());
  auto converter = choose(
      [](auto& d) { d.designateLob(40, 0, new FakeLOBObject(true, 7, "/in/a")); },
      [](auto& d) { d.designateLob(12, 12, new FakeLOBObject(true, 7, "/out/0001")); },
      environment.get());
  ASSERT_NE(converter, nullptr);
  Result r = run(*converter, "/in/a", 12);
  // What is written is the reference of the target's object, not the source text "/in/a". Its 9
  // characters are padded with blanks to the 12 of the format; with room for only 5 the status is
  // 258.
  EXPECT_EQ(r.bytes, "/out/0001   ");
  EXPECT_EQ(r.status, 0);
  Result tooLong = run(*converter, "/in/a", 5);
  EXPECT_EQ(tooLong.status, 258);
}

// Without an environment these pairs end the process instead of giving null, so callers cannot
// test for it afterwards. The expected texts pin a number and a name in the message, and both have
// to follow when that message changes.
TEST(ConverterChoiceDeathTest, DatesAndLargeObjectsNeedAnEnvironment) {
  EXPECT_DEATH(choose([](auto& d) { d.designateLob(40, 0, new FakeLOBObject(true, 7)); },
                      [](auto& d) { d.designateLob(40, 0, new FakeLOBObject(true, 7)); }),
               "273 in ValueFormatConverterCreatorAllConversions");
  // Raw to raw needs the environment even at equal lengths, whereas the fixed character to raw
  // pair above is chosen without one.
  EXPECT_DEATH(choose([](auto& d) { d.designateFixedRaw(4); },
                      [](auto& d) { d.designateFixedRaw(4); }),
               "58 in ValueFormatConverterCreatorRawConversions");
}

}  // namespace TALVANE_UNITY_ID
