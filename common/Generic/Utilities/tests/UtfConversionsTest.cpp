#include "common/Generic/Utilities/UtfConversions.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "OutsideFilter.h"

namespace TALVANE_UNITY_ID {

using Bytes = std::vector<unsigned char>;

Bytes fromUnits16(std::initializer_list<uint16_t> units) {
  Bytes b(units.size() * 2);
  memcpy(b.data(), std::data(units), b.size());
  return b;
}
Bytes fromUnits32(std::initializer_list<uint32_t> units) {
  Bytes b(units.size() * 4);
  memcpy(b.data(), std::data(units), b.size());
  return b;
}

using EntryPoint = int (*)(const void*, uint32_t, void*, uint32_t*);

struct Outcome {
  int status;
  Bytes output;
};

Outcome run(EntryPoint convert, const Bytes& source, uint32_t capacity) {
  alignas(8) unsigned char target[64];
  memset(target, 0xEE, sizeof target);
  uint32_t length = capacity;
  int status = convert(source.data(), source.size(), target, &length);
  return {status, Bytes(target, target + length)};
}

TEST(UtfConversionsTest, EntryPointStatusesAndOutputs) {
  struct Case {
    const char* what;
    EntryPoint convert;
    Bytes source;
    uint32_t capacity;
    int status;
    Bytes output;
  } cases[] = {
      {"euro to UTF-16", convert_utf8_to_utf16, {0xE2, 0x82, 0xAC}, 2, 0, fromUnits16({0x20AC})},
      {"euro into 1 byte", convert_utf8_to_utf16, {0xE2, 0x82, 0xAC}, 1, 258, {}},
      {"emoji to UTF-16", convert_utf8_to_utf16, {0xF0, 0x9F, 0x98, 0x80}, 8, 0,
       fromUnits16({0xD83D, 0xDE00})},
      {"emoji into one unit", convert_utf8_to_utf16, {0xF0, 0x9F, 0x98, 0x80}, 2, 258, {}},
      {"emoji to UTF-32", convert_utf8_to_utf32, {0xF0, 0x9F, 0x98, 0x80}, 4, 0,
       fromUnits32({0x1F600})},
      {"overlong NUL", convert_utf8_to_utf16, {0xC0, 0x80}, 8, 65281, {}},
      {"encoded surrogate", convert_utf8_to_utf16, {0xED, 0xA0, 0x80}, 8, 65281, {}},
      {"encoded surrogate to UTF-32", convert_utf8_to_utf32, {0xED, 0xA0, 0x80}, 8, 65281, {}},
      {"above U+10FFFF", convert_utf8_to_utf32, {0xF4, 0x90, 0x80, 0x80}, 8, 65281, {}},
      {"five-byte form", convert_utf8_to_utf16, {0xF8, 0x88, 0x80, 0x80, 0x80}, 8, 65281, {}},
      {"truncated after A", convert_utf8_to_utf16, {'A', 0xE2, 0x82}, 8, 257, fromUnits16({'A'})},
      {"illegal after A", convert_utf8_to_utf32, {'A', 0x80}, 8, 65281, fromUnits32({'A'})},
      {"empty source", convert_utf8_to_utf16, {}, 8, 0, {}},
      {"odd capacity", convert_utf8_to_utf16, {'a', 'b'}, 3, 258, fromUnits16({'a'})},
      {"ASCII run into a short target", convert_utf8_to_utf16, Bytes(20, 'q'), 18, 258,
       fromUnits16({'q', 'q', 'q', 'q', 'q', 'q', 'q', 'q', 'q'})},
      {"ASCII run then truncated", convert_utf8_to_utf32, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0xC3},
       64, 257, fromUnits32({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'})},
      {"lone low surrogate", convert_utf16_to_utf8, fromUnits16({0xDC00}), 8, 65281, {}},
      {"high surrogate last", convert_utf16_to_utf8, fromUnits16({'x', 0xD83D}), 8, 257, {'x'}},
      {"high then other", convert_utf16_to_utf32, fromUnits16({0xD83D, 'x'}), 8, 65281, {}},
      {"pair to UTF-8", convert_utf16_to_utf8, fromUnits16({0xD83D, 0xDE00}), 8, 0,
       {0xF0, 0x9F, 0x98, 0x80}},
      {"pair to UTF-8 short", convert_utf16_to_utf8, fromUnits16({'a', 0xD83D, 0xDE00}), 4, 258,
       {'a'}},
      {"one byte of UTF-16", convert_utf16_to_utf8, {0x41}, 8, 65281, {}},
      {"odd last byte ignored", convert_utf16_to_utf8, {0x41, 0x00, 0x42}, 8, 0, {'A'}},
      {"pair to UTF-32", convert_utf16_to_utf32, fromUnits16({0xD83D, 0xDE00}), 8, 0,
       fromUnits32({0x1F600})},
      {"UTF-32 full", convert_utf16_to_utf32, fromUnits16({'a', 'b'}), 7, 258, fromUnits32({'a'})},
      {"0x110000 to UTF-8", convert_utf32_to_utf8, fromUnits32({0x110000}), 8, 65281,
       {0xEF, 0xBF, 0xBD}},
      {"0x110000 then text", convert_utf32_to_utf8, fromUnits32({0x110000, 'z'}), 8, 65281,
       {0xEF, 0xBF, 0xBD, 'z'}},
      {"surrogate to UTF-8", convert_utf32_to_utf8, fromUnits32({'a', 0xD800}), 8, 65281, {'a'}},
      {"three bytes of UTF-32", convert_utf32_to_utf8, {0x41, 0, 0}, 8, 65281, {}},
      {"trailing bytes ignored", convert_utf32_to_utf8, {0x41, 0, 0, 0, 0x42}, 8, 0, {'A'}},
      {"emoji to UTF-16 pair", convert_utf32_to_utf16, fromUnits32({0x1F600}), 4, 0,
       fromUnits16({0xD83D, 0xDE00})},
      {"emoji to one unit", convert_utf32_to_utf16, fromUnits32({0x1F600}), 3, 258, {}},
      {"0x110000 skipped", convert_utf32_to_utf16, fromUnits32({'a', 0x110000, 'b'}), 8, 65281,
       fromUnits16({'a', 'b'})},
      {"surrogate to UTF-16", convert_utf32_to_utf16, fromUnits32({0xDFFF}), 8, 65281, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = run(c.convert, c.source, c.capacity);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.output, c.output);
  }
}

TEST(UtfConversionsTest, LenientModeReplacesWhatStrictModeRejects) {
  const uint16_t lone[] = {'a', 0xDC00, 'b'};
  const uint16_t* s = lone;
  uint32_t out[4];
  uint32_t* t = out;
  EXPECT_EQ(utf16_to_utf32(&s, lone + 3, &t, out + 4, kUtfLenient), kUtfConversionOk);
  ASSERT_EQ(t - out, 3);
  EXPECT_EQ(out[1], 0xDC00u);  // converted as if it were a code point

  const uint32_t values[] = {0xD800, 0x110000};
  const uint32_t* v = values;
  uint16_t units[4];
  uint16_t* u = units;
  EXPECT_EQ(utf32_to_utf16(&v, values + 2, &u, units + 4, kUtfLenient), kUtfSourceIllegal);
  ASSERT_EQ(u - units, 2);
  EXPECT_EQ(units[0], 0xFFFD);
  EXPECT_EQ(units[1], 0xFFFD);

  // Strict mode leaves the source position before the offending unit.
  v = values;
  u = units;
  EXPECT_EQ(utf32_to_utf16(&v, values + 2, &u, units + 4, kUtfStrict), kUtfSourceIllegal);
  EXPECT_EQ(v, values);
  EXPECT_EQ(u, units);
}

TEST(UtfConversionsTest, Utf8Validity) {
  struct Case {
    Bytes bytes;
    bool legal;
  } cases[] = {
      {{'a', 'b', 'c'}, true},          {{0x80}, false},
      {{0xC2, 0x80}, true},             {{0xC1, 0xBF}, false},
      {{0xE0, 0xA0, 0x80}, true},       {{0xE0, 0x9F, 0xBF}, false},
      {{0xED, 0x9F, 0xBF}, true},       {{0xED, 0xA0, 0x80}, false},
      {{0xF0, 0x90, 0x80, 0x80}, true}, {{0xF0, 0x8F, 0xBF, 0xBF}, false},
      {{0xF4, 0x8F, 0xBF, 0xBF}, true}, {{0xF4, 0x90, 0x80, 0x80}, false},
      {{0xF5, 0x80, 0x80, 0x80}, false}, {{0xE2, 0x82}, false},
      {{'a', 0xE2, 0x82, 0xAC}, true},  {{}, true},
  };
  for (const auto& c : cases) {
    uint32_t length = c.bytes.size();
    EXPECT_EQ(check_utf8_text(c.bytes.data(), &length), c.legal)
        << testing::PrintToString(c.bytes);
  }
  const uint8_t six[] = {0xFC, 0x80, 0x80, 0x80, 0x80, 0x80};
  EXPECT_FALSE(is_legal_utf8_sequence(six, 6));
  EXPECT_FALSE(is_legal_utf8_sequence(six, 5));
}

// Long ASCII texts (taken eight bytes at a time) with one sequence, legal or not, at every place,
// and cut at every length: legal exactly when the sequence is legal and whole.
TEST(UtfConversionsTest, Utf8ValidityWithinAsciiRuns) {
  const struct {
    Bytes sequence;
    bool legal;
  } sequences[] = {
      {{0xE2, 0x82, 0xAC}, true}, {{0xC2, 0x80}, true},   {{0xF0, 0x90, 0x80, 0x80}, true},
      {{0x80}, false},            {{0xC1, 0xBF}, false},  {{0xE2, 0x82}, false},
      {{0xFF}, false},            {{0xED, 0xA0, 0x80}, false},
  };
  for (const auto& [sequence, legal] : sequences) {
    for (size_t at = 0; at <= 40; ++at) {
      Bytes text(at, 'a');
      text.insert(text.end(), sequence.begin(), sequence.end());
      text.insert(text.end(), 41 - at, 'z');
      SCOPED_TRACE(testing::PrintToString(sequence) + " at " + std::to_string(at));
      EXPECT_EQ(is_legal_utf8_text(text.data(), static_cast<long>(text.size())), legal);
      // Cut inside the sequence: never legal.
      for (size_t cut = 1; cut < sequence.size(); ++cut) {
        EXPECT_FALSE(is_legal_utf8_text(text.data(), static_cast<long>(at + cut)));
      }
      EXPECT_TRUE(is_legal_utf8_text(text.data(), static_cast<long>(at)));
    }
  }
}

// Texts of every length up to 40 with one byte of the high bit at every place, the rest ASCII:
// ASCII exactly when that byte lies outside the text; a text of one such byte and no other
// (bytes 0x80 and 0xFF) at every length.
TEST(UtfConversionsTest, AsciiTextsOfEveryLengthWithTheHighBitAnywhere) {
  for (const uint8_t high : {uint8_t{0x80}, uint8_t{0xC3}, uint8_t{0xFF}}) {
    for (uint32_t length = 0; length <= 40; ++length) {
      // The text lies inside a longer buffer whose bytes around it have the high bit: a check
      // reading past either end of the text would see them.
      Bytes buffer(length + 32, 0xFF);
      uint8_t* const text = buffer.data() + 16;
      EXPECT_TRUE(is_ascii_text(text, 0));
      std::fill(text, text + length, 'a');
      EXPECT_TRUE(is_ascii_text(text, length)) << length;
      for (uint32_t at = 0; at < length; ++at) {
        text[at] = high;
        EXPECT_FALSE(is_ascii_text(text, length)) << "length " << length << " at " << at;
        text[at] = 0x7F;
        EXPECT_TRUE(is_ascii_text(text, length)) << "length " << length << " at " << at;
        text[at] = 'a';
      }
    }
  }
}

Bytes iconv(const char* from, const char* to, const Bytes& input) {
  return runOutsideFilter(std::string("iconv -f ") + from + " -t " + to, input);
}

// Random text drawn from every plane (ASCII, two- and three-byte forms around the surrogates,
// supplementary planes) agrees with glibc's iconv in every direction.
TEST(UtfConversionsTest, RandomTextAgreesWithIconv) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<uint32_t> plane(0, 4);
  std::vector<uint32_t> codePoints;
  for (int i = 0; i < 4000; ++i) {
    uint32_t c;
    switch (plane(random)) {
      case 0:  // a run of ASCII of 1 to 20 characters
        for (int n = random() % 20; n > 0; --n) codePoints.push_back(random() % 0x80);
        c = random() % 0x80;
        break;
      case 1: c = 0x80 + random() % (0x800 - 0x80); break;
      case 2: c = 0x800 + random() % (0xD800 - 0x800); break;
      case 3: c = 0xE000 + random() % (0x10000 - 0xE000); break;
      default: c = 0x10000 + random() % (0x110000 - 0x10000); break;
    }
    codePoints.push_back(c);
  }
  Bytes utf32(codePoints.size() * 4);
  memcpy(utf32.data(), codePoints.data(), utf32.size());
  Bytes utf8 = iconv("UTF-32LE", "UTF-8", utf32);
  Bytes utf16 = iconv("UTF-32LE", "UTF-16LE", utf32);

  auto convert = [](EntryPoint f, const Bytes& source, size_t capacity) {
    Bytes target(capacity);
    uint32_t length = capacity;
    EXPECT_EQ(f(source.data(), source.size(), target.data(), &length), 0);
    target.resize(length);
    return target;
  };
  size_t room = utf32.size() * 2;
  EXPECT_EQ(convert(convert_utf8_to_utf16, utf8, room), utf16);
  EXPECT_EQ(convert(convert_utf8_to_utf32, utf8, room), utf32);
  EXPECT_EQ(convert(convert_utf16_to_utf8, utf16, room), utf8);
  EXPECT_EQ(convert(convert_utf16_to_utf32, utf16, room), utf32);
  EXPECT_EQ(convert(convert_utf32_to_utf8, utf32, room), utf8);
  EXPECT_EQ(convert(convert_utf32_to_utf16, utf32, room), utf16);
  uint32_t length = utf8.size();
  EXPECT_TRUE(check_utf8_text(utf8.data(), &length));

  // Misaligned buffers give the same answers.
  Bytes shifted(utf16.size() + 1);
  memcpy(shifted.data() + 1, utf16.data(), utf16.size());
  Bytes target(room + 1);
  uint32_t produced = room;
  EXPECT_EQ(convert_utf16_to_utf32(shifted.data() + 1, utf16.size(), target.data() + 1, &produced),
            0);
  EXPECT_EQ(Bytes(target.begin() + 1, target.begin() + 1 + produced), utf32);
}

}  // namespace TALVANE_UNITY_ID
