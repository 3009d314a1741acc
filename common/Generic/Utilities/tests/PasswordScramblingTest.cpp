/*
 * Checks the scrambling at two levels: Blowfish itself against known vectors, and the printable
 * text made from it. That text has five bits to a character, followed by one letter that counts
 * the padding bytes, from "a" for none. The key is state shared by later calls, so the test that
 * changes it also restores it.
 */
#include "common/Generic/Utilities/PasswordScrambling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(PasswordScramblingTest, BlowfishMatchesThePublishedVectors) {
  struct Case {
    unsigned char key[8];
    unsigned char plain[8];
    unsigned char cipher[8];
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0},
       {0x4e, 0xf9, 0x97, 0x45, 0x61, 0x98, 0xdd, 0x78}},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       {0x51, 0x86, 0x6f, 0xd5, 0xb8, 0x5e, 0xcb, 0x8a}},
  };
  for (const auto& c : cases) {
    BlowfishSchedule schedule;
    blowfish_expand_key(c.key, 8, &schedule);
    unsigned char out[8], back[8];
    // The vectors are for single blocks without chaining, so they match only if the CBC chain
    // starts from zero.
    blowfish_cbc_encrypt(&schedule, c.plain, out, 8);
    EXPECT_EQ(std::memcmp(out, c.cipher, 8), 0);
    blowfish_cbc_decrypt(&schedule, out, back, 8);
    EXPECT_EQ(std::memcmp(back, c.plain, 8), 0);
  }
}

TEST(PasswordScramblingTest, LengthsAndPaddingLetter) {
  struct Case {
    int n;
    // Input is padded to blocks of 8 bytes: 9 bytes become 16, or 128 bits, which need 26
    // characters, plus the padding letter makes 27. Empty input has the letter alone.
    int length;
  } cases[] = {{0, 1}, {1, 14}, {7, 14}, {8, 14}, {9, 27}};
  for (const auto& c : cases) EXPECT_EQ(scrambled_text_length("", c.n), c.length) << c.n;
  EXPECT_EQ(scramble_string(""), "a");
  // Five bytes need three of padding, so the letter is the third after "a".
  EXPECT_EQ(scramble_string("12345").back(), 'd');
  EXPECT_EQ(scramble_string("12345678").back(), 'a');
  for (char c : scramble_string("secret password")) {
    EXPECT_NE(std::strchr("0123456789abcdefhijkmnprstuvwxyz", c), nullptr) << c;
  }
}

TEST(PasswordScramblingTest, EveryLengthComesBack) {
  std::string text = "pa\x01ss w\xf6rd ~!x";
  // Lengths 0 to 17 cross the block ends at 8 and 16. At 6 and 11 the text ends in a blank, which
  // must survive the removal of the padding.
  for (size_t n = 0; n <= 17; ++n) {
    std::string plain = (text + text).substr(0, n);
    std::string scrambled = scramble_string(plain);
    if (n > 0) {
      EXPECT_NE(scrambled.substr(0, scrambled.size() - 1), plain);
    }
    EXPECT_EQ(unscramble_string(scrambled), plain) << n;
  }
}

TEST(PasswordScramblingTest, CapacityAndPaddingFailures) {
  char out[64];
  // One less than the 14 needed: the call still returns the needed length, but sets length to 0
  // and leaves the buffer untouched.
  int length = scrambled_text_length("", 8) - 1;
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(scramble_text("12345678", 8, out, &length), 14);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(out[0], '#');
  // Two characters decode to one byte; the letter "h" claims seven blanks.
  length = sizeof out;
  EXPECT_FALSE(unscramble_text("00h", 3, out, &length));
  EXPECT_EQ(length, 0);
}

TEST(PasswordScramblingTest, TheKeyIsASetting) {
  std::string underDefault = scramble_string("password");
  ASSERT_TRUE(password_scrambling_set_key("another key", 11));
  std::string underOther = scramble_string("password");
  EXPECT_NE(underOther, underDefault);
  EXPECT_EQ(unscramble_string(underOther), "password");
  // An empty key is refused.
  EXPECT_FALSE(password_scrambling_set_key("", 0));
  ASSERT_TRUE(password_scrambling_set_key(kDefaultPasswordScramblingKey,
                                          static_cast<int>(std::strlen(kDefaultPasswordScramblingKey))));
  EXPECT_EQ(scramble_string("password"), underDefault);
}

}  // namespace
