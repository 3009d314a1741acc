/*
 * Checks the scrambling calls against known bytes, by a round trip and by splitting the input. The
 * run helper sets up a new state for each call, so its result depends only on kind, key and text.
 * Tests that hold their own state show that kind 2 advances with the bytes handled, so decoding
 * must start from the same point as encoding did.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/ms_crypt.h"

namespace TALVANE_UNITY_ID {

std::vector<unsigned char> run(int kind, const std::string& key, const std::string& text, bool encode) {
  MS_CRYPT s;
  ms_crypt_init(&s, kind, key.data(), static_cast<int>(key.size()));
  std::vector<unsigned char> out(text.size());
  auto in = reinterpret_cast<const unsigned char*>(text.data());
  if (encode) ms_encode(&s, out.data(), in, static_cast<int>(text.size()));
  else ms_decode(&s, out.data(), in, static_cast<int>(text.size()));
  return out;
}

TEST(Scrambling, StreamCipherOfTheIssuesKeyAndPassword) {
  EXPECT_EQ(run(2, "alice", "secret", true), (std::vector<unsigned char>{0xA6, 0xE7, 0x17, 0x8C, 0x28, 0x0A}));
}

TEST(Scrambling, AFreshStateDecodesAndAUsedOneDoesNot) {
  std::string text = "a password of some length \x01\x02";
  auto cipher = run(2, "the key", text, true);
  std::string back(cipher.begin(), cipher.end());
  auto plain = run(2, "the key", back, false);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
  MS_CRYPT used;
  ms_crypt_init(&used, 2, "the key", 7);
  unsigned char junk[4] = {1, 2, 3, 4};
  // These 4 bytes move the state on, so the cipher text, which was made from the start of the
  // stream, no longer lines up with it.
  ms_decode(&used, junk, junk, 4);
  std::vector<unsigned char> wrong(text.size());
  ms_decode(&used, wrong.data(), cipher.data(), static_cast<int>(cipher.size()));
  EXPECT_NE(std::string(wrong.begin(), wrong.end()), text);
}

TEST(Scrambling, TwoCallsEncodeAsOne) {
  std::string text = "split into two calls";
  auto whole = run(2, "k", text, true);
  MS_CRYPT s;
  ms_crypt_init(&s, 2, "k", 1);
  std::vector<unsigned char> parts(text.size());
  auto in = reinterpret_cast<const unsigned char*>(text.data());
  ms_encode(&s, parts.data(), in, 5);
  // Carries on at byte 5 with the same state; another init here would restart the stream.
  ms_encode(&s, parts.data() + 5, in + 5, static_cast<int>(text.size()) - 5);
  EXPECT_EQ(parts, whole);
}

TEST(Scrambling, XorRepeatsTheKeyAndOtherKindsCopy) {
  // The explicit length keeps the five NULs, and XOR with zero leaves the key bytes themselves.
  std::string text("\0\0\0\0\0", 5);
  EXPECT_EQ(run(1, "abc", text, true), (std::vector<unsigned char>{'a', 'b', 'c', 'a', 'b'}));
  for (int kind : {0, 3, -1}) EXPECT_EQ(run(kind, "abc", "plain", true), (std::vector<unsigned char>{'p', 'l', 'a', 'i', 'n'}));
  MS_CRYPT s;
  EXPECT_EQ(ms_crypt_init(&s, 2, "", 0), -1);  // no key: the state copies
  unsigned char b[2] = {'x', 'y'}, o[2];
  ms_encode(&s, o, b, 2);
  EXPECT_EQ(o[0], 'x');
}

}  // namespace TALVANE_UNITY_ID
