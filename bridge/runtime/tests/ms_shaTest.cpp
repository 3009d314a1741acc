/*
 * Checks the SHA-0 routines against known digests and against one another. The one-call forms take
 * a length, the data and a 20-byte result, while SHA_INFO carries the state through init, update
 * and final or through a whole file. Results are compared as uppercase hex text, so a failure
 * prints both digests.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/ms_sha.h"

namespace TALVANE_UNITY_ID {

std::string hex(const unsigned char* p, int n) {
  std::string out;
  char b[3];
  for (int i = 0; i < n; ++i) {
    // Two digits and the closing zero fill b exactly; p is unsigned, so a byte such as 0xA9 is not
    // sign-extended on its way to %X.
    std::snprintf(b, sizeof b, "%02X", p[i]);
    out += b;
  }
  return out;
}

// The FIPS PUB 180 (1993) test values of SHA-0.
TEST(Sha0, DigestsTheStandardsTestMessages) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "0164B8A914CD2A5E74C4F7FF082C4D97F1EDF880"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "D2516EE1ACFA5BAF33DFC1C471E438449EF134C8"},
      {std::string(1000000, 'a'), "3232AFFA48628A26653B5AAA44541FD90D690603"},
  };
  for (const auto& c : cases) {
    unsigned char out[20];
    EXPECT_EQ(ms_sha_pi(static_cast<int>(c.message.size()), reinterpret_cast<const unsigned char*>(c.message.data()), out), 0);
    EXPECT_EQ(hex(out, 20), c.digest) << c.message.size();
    ms_sha_se(static_cast<int>(c.message.size()), reinterpret_cast<const unsigned char*>(c.message.data()), out);
    EXPECT_EQ(hex(out, 20), c.digest);
  }
}

TEST(Sha0, HostOrderFormAndPrintedForm) {
  unsigned char out[20];
  ms_sha(3, reinterpret_cast<const unsigned char*>("abc"), out);
  // The digest words lie in memory in little-endian order: the first word 0x0164B8A9 appears here
  // as A9 B8 64 01, while sha_print shows it as a number.
  EXPECT_EQ(hex(out, 8), "A9B864015E2ACD14");
  SHA_INFO c;
  sha_init(&c);
  sha_update(&c, reinterpret_cast<const unsigned char*>("abc"), 3);
  sha_final(&c);
  testing::internal::CaptureStdout();
  sha_print(&c);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0164b8a9 14cd2a5e 74c4f7ff 082c4d97 f1edf880\n");
}

// Padding at the block edge: 55 bytes fit one block, 56 need two; a file digests as its bytes.
TEST(Sha0, StreamAndOneCallAgreeAtTheBlockEdges) {
  // A message needs one 0x80 byte and an 8-byte length after it: 55 + 1 + 8 = 64 fills one block,
  // and 56 spills into a second.
  for (int n : {0, 55, 56, 63, 64, 8192, 8193, 40000}) {
    std::string data(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i) data[static_cast<size_t>(i)] = static_cast<char>(i * 7);
    unsigned char one[20];
    ms_sha(n, reinterpret_cast<const unsigned char*>(data.data()), one);
    FILE* f = std::tmpfile();
    std::fwrite(data.data(), 1, data.size(), f);
    // The stream is read from its current position, so without the rewind sha_stream would start
    // at the end of the data.
    std::rewind(f);
    SHA_INFO c;
    sha_stream(&c, f);
    std::fclose(f);
    EXPECT_EQ(hex(one, 20), hex(reinterpret_cast<unsigned char*>(c.digest), 20)) << n;
  }
  unsigned char out[20];
  EXPECT_EQ(ms_sha(-1, nullptr, out), -1);
}

}  // namespace TALVANE_UNITY_ID
