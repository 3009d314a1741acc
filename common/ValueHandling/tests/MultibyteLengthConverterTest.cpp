// Fitting multibyte values to fixed-length targets in whole pad units.
#include <gtest/gtest.h>

#include <string>

#include "common/ValueHandling/CharValueArchitecture.h"
#include "common/ValueHandling/MultibyteLengthConverter.h"
#include "common/ValueHandling/MultibyteUnicodeConversionInfo.h"

namespace {

// Widens ASCII to UTF-16 of one byte order; 258 when the room is short.
class Widener : public ValueFormatConverter {
 public:
  explicit Widener(bool little) : little_(little) {}
  // Gives no size estimate, so the converter around it has to work from what convert reports.
  bool getOutputLength(std::uint32_t, std::uint32_t&) override { return false; }
  ConversionStatus convert(const void* source, std::uint32_t& sl, void* target,
                           std::uint32_t& tl) override {
    auto* s = static_cast<const unsigned char*>(source);
    auto* t = static_cast<unsigned char*>(target);
    std::uint32_t n = 0;
    // The bound n + 2 <= tl stops before half a unit: with 7 bytes of room three characters go
    // into 6 bytes and the seventh is left alone.
    for (std::uint32_t i = 0; i < sl && n + 2 <= tl; ++i, n += 2) {
      // The character goes first and the zero second for little endian, the other way round for
      // big endian.
      t[n + (little_ ? 0 : 1)] = s[i];
      t[n + (little_ ? 1 : 0)] = 0;
    }
    ConversionStatus status = 2 * sl > tl ? 258 : 0;
    tl = n;
    return status;
  }

 private:
  bool little_;
};

// Fits ASCII text into exactly n bytes of the target encoding, padding with spaces at the front or
// the back. The inner converter must write the same byte order as the target, or text and padding
// would disagree. The buffer starts as 0xEE, so a byte left unfilled shows up in the comparison.
std::string fitted(const std::string& text, EncodingEnum target, bool front, std::uint32_t n,
                   ConversionStatus& status) {
  CharValueArchitecture source, sink;
  source.setEncoding(kEncodingAscii);
  sink.setEncoding(target);
  MultibyteLengthConverter converter(new Widener(target == kEncodingUtf16LE));
  // The info must be set up before convert is called, because the padding unit and the side to pad
  // come from it.
  converter.getInfo().setUp(*source.getEncodingInfo(), *sink.getEncodingInfo(), front, 0x20);
  std::string out(n, '\xEE');
  std::uint32_t sourceLength = text.size();
  std::uint32_t targetLength = n;
  status = converter.convert(reinterpret_cast<const unsigned char*>(text.data()), sourceLength,
                             reinterpret_cast<unsigned char*>(out.data()), targetLength);
  // A fixed-length target is reported as full whether the text was padded, cut or fitted exactly.
  EXPECT_EQ(targetLength, n);
  return out;
}

// The front flag picks the side for cutting as well as for padding. Five characters need 10 bytes
// where 8 are given: losing a pad character, as in " ABCD" from the front, gives status 0, while
// losing the E of "EABCD" gives 258. With 7 bytes in big endian, "AB" takes the last 4, one whole
// pad unit goes before it, and the odd first byte is the low half of another.
TEST(MultibyteLengthConverterTest, PadsInWholeUnitsOfTheTargetByteOrder) {
  struct Case {
    const char* text;
    EncodingEnum target;
    bool front;
    std::uint32_t n;
    std::string out;
    ConversionStatus status;
  } cases[] = {
      {"AB", kEncodingUtf16LE, false, 8, std::string("A\0B\0 \0 \0", 8), 0},
      {"AB", kEncodingUtf16LE, true, 8, std::string(" \0 \0A\0B\0", 8), 0},
      {"AB", kEncodingUtf16BE, false, 8, std::string("\0A\0B\0 \0 ", 8), 0},
      {"AB", kEncodingUtf16BE, true, 7, std::string(" \0 \0A\0B", 7), 0},
      {"ABCD ", kEncodingUtf16LE, false, 8, std::string("A\0B\0C\0D\0", 8), 0},
      {"ABCDE", kEncodingUtf16LE, false, 8, std::string("A\0B\0C\0D\0", 8), 258},
      {" ABCD", kEncodingUtf16LE, true, 8, std::string("A\0B\0C\0D\0", 8), 0},
      {"EABCD", kEncodingUtf16LE, true, 8, std::string("A\0B\0C\0D\0", 8), 258},
  };
  for (const auto& c : cases) {
    ConversionStatus status = 1;
    SCOPED_TRACE(c.text);
    // This call fills status through its reference parameter, so it has to come before the check
    // of status.
    EXPECT_EQ(fitted(c.text, c.target, c.front, c.n, status), c.out);
    EXPECT_EQ(status, c.status);
  }
}

// The target alone decides the pad unit: a UTF-16 source with an ASCII target still pads with the
// single byte '*'.
TEST(MultibyteLengthConverterTest, ByteTargetsPadWithTheCharacterAlone) {
  CharValueArchitecture source, sink;
  source.setEncoding(kEncodingUtf16LE);
  sink.setEncoding(kEncodingAscii);
  MultibyteLengthConversionInfo info;
  info.setUp(*source.getEncodingInfo(), *sink.getEncodingInfo(), false, '*');
  EXPECT_EQ(info.getPadUnitSize(), 1);
  EXPECT_EQ(info.getPadUnit()[0], '*');
}

// A null inner converter is accepted by the constructor and ends the process only when convert
// runs. An info that was never set up refuses the flag setter in the same way. EXPECT_DEATH runs
// each statement in a child process and matches its error output against the pattern.
TEST(MultibyteLengthConverterDeathTest, NeedsAnInnerConverter) {
  MultibyteLengthConverter converter(nullptr);
  unsigned char buffer[4] = {};
  std::uint32_t s = 1, t = 4;
  EXPECT_DEATH(converter.convert(buffer, s, buffer, t), "156 in MultibyteLengthConverter");
  MultibyteUnicodeConversionInfo info;
  EXPECT_DEATH(info.setSourceUnitIsByte(true), "120 in MultibyteUnicodeConv");
}

// UTF-8 has one-byte units and UTF-32BE four-byte units with the high byte first, and the flags
// must follow from that. The Widener only has to be present; it converts nothing here.
TEST(MultibyteUnicodeConversionInfoTest, DerivesUnitFlagsFromTheInfos) {
  CharValueArchitecture source, sink;
  source.setEncoding(kEncodingUtf8);
  sink.setEncoding(kEncodingUtf32BE);
  MultibyteUnicodeConversionInfo info;
  info.setUp(*source.getEncodingInfo(), *sink.getEncodingInfo(), new Widener(true));
  EXPECT_TRUE(info.isSourceUnitByte());
  EXPECT_FALSE(info.isTargetUnitByte());
  EXPECT_FALSE(info.isTargetLittleEndian());
  EXPECT_EQ(info.getTargetUnitSize(), 4);
  EXPECT_NE(info.getInnerConverter(), nullptr);
}

}  // namespace
