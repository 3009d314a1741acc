/*
 * Checks the byte translation between code pages, which are chosen by number, with 8 on the ASCII
 * side and 10 to 20 on the EBCDIC side. translate() makes a converter for one pair and runs bytes
 * through it; the results are compared with dd, with iconv, with fixed bytes and with the reverse
 * translation. The remaining tests cover a target that is too short, conversion in place and pairs
 * that are refused.
 */
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OutsideFilter.h"

namespace TALVANE_UNITY_ID {

using Bytes = std::vector<unsigned char>;

Bytes translate(int source, int target, const Bytes& input) {
  std::unique_ptr<EbcdicAsciiConverter> converter(newEbcdicAsciiConverter(source, target));
  Bytes out(input.size());
  // length goes in as the room in the target and comes back as the number of bytes written.
  uint32_t length = out.size();
  EXPECT_TRUE(converter->convert(input.data(), input.size(), out.data(), &length));
  EXPECT_EQ(length, input.size());
  return out;
}

Bytes allBytesExcept(const std::vector<int>& skipped) {
  Bytes bytes;
  // b is an int because an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b)
    if (std::find(skipped.begin(), skipped.end(), b) == skipped.end()) bytes.push_back(b);
  return bytes;
}

TEST(EbcdicAsciiConverterTest, EbcdicMatchesDdBothWays) {
  Bytes all = allBytesExcept({});
  EXPECT_EQ(translate(8, 10, all), runOutsideFilter("dd conv=ebcdic status=none", all));
  EXPECT_EQ(translate(10, 8, all), runOutsideFilter("dd conv=ascii status=none", all));
}

// The code pages against glibc's iconv on every byte, except the bytes where this system keeps
// its own mapping (those are checked exactly below).
TEST(EbcdicAsciiConverterTest, CodePagesMatchIconvOutsideTheLocalChoices) {
  struct Case {
    int id;
    const char* iconvName;
    // Each direction has its own list because the skipped bytes are inputs: for 16, the EBCDIC
    // byte 0x71 belongs to 0x5C on the other side.
    std::vector<int> ebcdicSkipped, asciiSkipped;
  } cases[] = {
      {11, "IBM037", {}, {}},
      {12, "IBM297", {}, {}},
      {13, "IBM500", {}, {}},
      {14, "IBM273", {}, {}},
      {15, "IBM277", {}, {}},
      {16, "IBM278", {0x71, 0xE0}, {0x5C, 0xC9}},
      {17, "IBM280", {}, {}},
      {18, "IBM284", {}, {}},
      {19, "IBM285", {0xA1}, {0xAF}},
      {20, "IBM871", {0x4A, 0xC0}, {0xDE, 0xFE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iconvName);
    Bytes ebcdic = allBytesExcept(c.ebcdicSkipped);
    Bytes ascii = allBytesExcept(c.asciiSkipped);
    std::string toAscii = std::string("iconv -f ") + c.iconvName + " -t ISO-8859-1";
    std::string toEbcdic = std::string("iconv -f ISO-8859-1 -t ") + c.iconvName;
    EXPECT_EQ(translate(c.id, 8, ebcdic), runOutsideFilter(toAscii, ebcdic));
    EXPECT_EQ(translate(8, c.id, ascii), runOutsideFilter(toEbcdic, ascii));
  }
}

// Ids 10 and 11 agree on 0x41, which becomes 0xC1, but differ on 0x5B, which becomes 0xAD and
// 0xBA. The exceptions for 16, 19 and 20 are checked in both directions.
TEST(EbcdicAsciiConverterTest, LocalChoicesAndKnownBytes) {
  struct Case {
    int source, target;
    unsigned char in, out;
  } cases[] = {
      {8, 11, 0x41, 0xC1}, {11, 8, 0xC1, 0x41}, {8, 10, 0x41, 0xC1}, {8, 10, 0x5B, 0xAD},
      {8, 11, 0x5B, 0xBA}, {8, 10, 0x0A, 0x25}, {11, 8, 0x25, 0x0A}, {11, 8, 0x15, 0x85},
      {16, 8, 0x71, 0x5C}, {16, 8, 0xE0, 0xC9}, {8, 16, 0x5C, 0x71}, {8, 16, 0xC9, 0xE0},
      {19, 8, 0xA1, 0xAF}, {8, 19, 0xAF, 0xA1}, {20, 8, 0x4A, 0xDE}, {20, 8, 0xC0, 0xFE},
      {8, 20, 0xDE, 0x4A}, {8, 20, 0xFE, 0xC0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << "->" << c.target << " " << int(c.in));
    EXPECT_EQ(translate(c.source, c.target, {c.in}), Bytes{c.out});
  }
}

TEST(EbcdicAsciiConverterTest, EveryTableIsAPermutationInvertedByItsPartner) {
  Bytes all = allBytesExcept({});
  for (int id = 10; id <= 20; ++id) {
    Bytes there = translate(8, id, all);
    // If the sorted output equals all 256 bytes, no value occurs twice or is absent, so the table
    // can be inverted.
    Bytes sorted = there;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, all) << id;
    EXPECT_EQ(translate(id, 8, there), all) << id;
  }
}

TEST(EbcdicAsciiConverterTest, ShortTargetWritesNothingAndInPlaceWorks) {
  std::unique_ptr<EbcdicAsciiConverter> converter(newEbcdicAsciiConverter(8, 11));
  unsigned char source[] = {'A', 'B', 'C'};
  unsigned char target[3] = {1, 2, 3};
  uint32_t length = 2;
  // Two bytes of room for three of input: the call fails as a whole, sets length to 0 and leaves
  // the target as it was.
  EXPECT_FALSE(converter->convert(source, 3, target, &length));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(target[0], 1);
  // length has to be set again, since the failed call left it at 0.
  length = 3;
  EXPECT_TRUE(converter->convert(source, 3, source, &length));
  EXPECT_EQ(Bytes(source, source + 3), (Bytes{0xC1, 0xC2, 0xC3}));
}

// The pairs are 8 with 9, two EBCDIC pages, an id above 20, and 0. Each call must end the process
// with INERR in its error output, so it runs in a child process.
TEST(EbcdicAsciiConverterDeathTest, PairsWithoutAsciiAndEbcdicStop) {
  EXPECT_DEATH(newEbcdicAsciiConverter(8, 9), "INERR");
  EXPECT_DEATH(newEbcdicAsciiConverter(11, 12), "INERR");
  EXPECT_DEATH(newEbcdicAsciiConverter(8, 21), "INERR");
  EXPECT_DEATH(newEbcdicAsciiConverter(0, 8), "INERR");
}

}  // namespace TALVANE_UNITY_ID
