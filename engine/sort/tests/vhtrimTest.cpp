// Trailing pad characters of fields and the signs of separate sign bytes.
#include "engine/sort/vhtrim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int32_t trimmed(const std::string& field, const TrimPad& pad) {
  int32_t n = -1;
  EXPECT_EQ(vh_trim_pad(reinterpret_cast<const uint8_t*>(field.data()),
                        static_cast<int32_t>(field.size()), &pad, &n),
            42);
  return n;
}

TEST(TrimPad, TrailingPadCharactersGoWholeCharactersAtATime) {
  const TrimPad blanks{1, nullptr, nullptr, nullptr};
  EXPECT_EQ(trimmed("ab \t ", blanks), 2);
  EXPECT_EQ(trimmed(" a b", blanks), 4);
  EXPECT_EQ(trimmed("   ", blanks), 0);
  uint8_t zeros[256] = {};
  zeros[0] = 1;
  const TrimPad nul{1, zeros, nullptr, nullptr};
  EXPECT_EQ(trimmed(std::string("ab \0\0", 5), nul), 3);
  // Two-byte pads: UTF-16BE blank and tab; a half character is no pad.
  const uint8_t blank16[2] = {0, ' '};
  const uint8_t tab16[2] = {0, '\t'};
  const TrimPad wide{2, nullptr, blank16, tab16};
  EXPECT_EQ(trimmed(std::string("\0a\0 \0\t\0 ", 8), wide), 2);
  EXPECT_EQ(trimmed(std::string("\0a \0 ", 5), wide), 3);  // pads are counted from the end
  EXPECT_EQ(trimmed(std::string(" ", 1), wide), 1);          // less than one character stays
}

TEST(SignChar, SignBytesShowAsTheTableSays) {
  struct Case {
    uint8_t byte;
    int32_t othersArePlus;
    int32_t othersAnswer1;
    char shown;
    int answer;
  };
  const Case cases[] = {
      {'-', 0, 0, 'M', 0},  // negative: the table's minus
      {'+', 0, 1, 'P', 0},  // positive: the table's plus
      {'x', 0, 0, 'x', 0},  // no sign: itself
      {'x', 1, 1, 'P', 1},  // no sign: the plus, answer 1
  };
  for (const Case& c : cases) {
    const SignCharTable table{nullptr, 1, 'P', 'M', c.othersArePlus, c.othersAnswer1};
    char shown = 0;
    EXPECT_EQ(vh_sign_char(c.byte, &shown, &table), c.answer) << c.byte;
    EXPECT_EQ(shown, c.shown) << c.byte;
  }
  // The byte is translated before it is classed (an EBCDIC minus, 0x60).
  uint8_t translation[256];
  for (int i = 0; i < 256; ++i) translation[i] = static_cast<uint8_t>(i);
  translation[0x60] = '-';
  const SignCharTable ebcdic{translation, 1, '+', '-', 0, 0};
  char shown = 0;
  EXPECT_EQ(vh_sign_char(0x60, &shown, &ebcdic), 0);
  EXPECT_EQ(shown, '-');
}

}  // namespace
