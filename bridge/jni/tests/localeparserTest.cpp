/*
 * Checks the separator masking of CLocaleParser in both directions, its refusals and its byte
 * shift. The cases pin the exact masked text, the return codes and the target size at which a
 * result just fits.
 */
#include "cmake/TestSupport.h"

#include "bridge/jni/localeparser.h"

namespace TALVANE_UNITY_ID {

TEST(SeparatorMask, MasksAndUnmasksTheFiveSeparators) {
  struct Case {
    std::string plain, masked;
    int count;
  };
  // A masked character becomes '|' and its two hex digits, so '/' turns into "|2F". '|' itself is
  // masked too, and backslashes pass unchanged.
  const Case cases[] = {
      {"a/b|c", "a|2Fb|7Cc", 2},
      {"[x]", "|5Bx|5D", 2},
      {"\\x/y\\z", "\\x|2Fy\\z", 1},
      {"trail\\", "trail\\", 0},
      {"none", "none", 0},
  };
  for (const auto& c : cases) {
    int count = 0;
    EXPECT_EQ(CLocaleParser::mask_unmask(c.plain.c_str(), static_cast<int>(c.plain.size()), true, count), c.masked);
    EXPECT_EQ(count, c.count) << c.plain;
    EXPECT_EQ(CLocaleParser::mask_unmask(c.masked.c_str(), static_cast<int>(c.masked.size()), false, count), c.plain);
  }
  // A '|' without two hex digits after it, wrong or cut short, comes back as it is.
  int count = 0;
  EXPECT_EQ(CLocaleParser::mask_unmask("|zz|2", 5, false, count), "|zz|2");
}

TEST(SeparatorMask, RefusesWhatTheTargetCannotHold) {
  char target[8];
  short count = 0;
  // "a/b|" masks to 8 bytes and a zero: one more than the target.
  EXPECT_LT(CLocaleParser::ms_gen_separator_mask("a/b|", target, 8, &count), 0);
  // "a|2Fb" takes five bytes and its zero: a target of 6 just holds it, one of 5 gives -4.
  EXPECT_EQ(CLocaleParser::ms_gen_separator_mask("a/b", target, 6, &count), 0);
  EXPECT_STREQ(target, "a|2Fb");
  EXPECT_EQ(CLocaleParser::ms_gen_separator_mask("a/b", target, 5, &count), -4);
  EXPECT_EQ(CLocaleParser::ms_gen_separator_mask(nullptr, target, 8, &count), -1);
  EXPECT_EQ(CLocaleParser::ms_gen_separator_mask("toolongtext", target, 8, &count), -2);
  // Refused with -2 although the unmasked "a/b|c" would need just six bytes.
  EXPECT_EQ(CLocaleParser::ms_gen_separator_unmask("a|2Fb|7Cc", target, 8, &count), -2);
  std::string big(40000, '/');
  int refused = 0;
  EXPECT_EQ(CLocaleParser::mask_unmask(big.c_str(), static_cast<int>(big.size()), true, refused), "");
  EXPECT_EQ(refused, -1);
}

TEST(SeparatorMask, ShiftFillsWithBlanks) {
  unsigned char text[8] = {'a', 'b', 'c', 0, 0, 0, 0, 0};
  // Three bytes move four places, to offsets 4 to 6; offset 3 is not checked.
  CLocaleParser::ms_shift_bytes_right(text, 3, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 3), "   ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text) + 4, 3), "abc");
}

}  // namespace TALVANE_UNITY_ID
