/*
 * Checks comparison and containment of Unicode text across encodings, byte orders and alignments.
 * Without a collator the comparator must agree with a simple code point order computed here; with
 * one, it must weigh letters before accents and case, over the whole text. Collation needs the
 * wrapper set first and the collator opened second, which the helper collating does and the death
 * test enforces. The encoders return byte vectors, and lengths are passed in bytes. The last tests
 * cover the plain functions, which report failures through a context record.
 */
#include "common/Generic/Utilities/UnicodeComparator.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "UnicodeDriver.h"
#include "UnicodeText.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"

namespace TALVANE_UNITY_ID {

using unicode_text::utf16;
using unicode_text::utf32;
using unicode_text::utf8;

using Comparator = std::unique_ptr<UnicodeComparator>;
using CodePoints = std::vector<uint32_t>;

// Reduces a result to -1, 0 or 1, so that checks depend on its sign and not its size.
int sign(int v) { return (v > 0) - (v < 0); }


// The bytes at an odd address, to exercise the copying paths.
struct Shifted {
  // One spare byte on each side. Heap storage starts at an even address, so data() at offset 1 is
  // odd. Copying is skipped for empty input, whose data() may be null.
  explicit Shifted(const std::vector<uint8_t>& bytes) : storage(bytes.size() + 2) {
    if (!bytes.empty()) memcpy(storage.data() + 1, bytes.data(), bytes.size());
  }
  const uint8_t* data() const { return storage.data() + 1; }
  std::vector<uint8_t> storage;
};

// The reference order: code points compared as numbers, then by length.
int codePointOrder(const CodePoints& a, const CodePoints& b) {
  // A proper prefix counts as smaller, so this also settles the order by length. Equality is what
  // remains when neither direction is smaller.
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end())) return -1;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end())) return 1;
  return 0;
}

// Every way of handing the two texts to a comparator without collation gives the reference.
void expectCodePointOrder(UnicodeComparator& comparator, const CodePoints& a,
                          const CodePoints& b) {
  int expected = codePointOrder(a, b);
  auto a16 = utf16(a, false), b16 = utf16(b, false);
  auto a16s = utf16(a, true), b16s = utf16(b, true);
  EXPECT_EQ(sign(comparator.compareUtf16(a16.data(), b16.data(), a16.size(), b16.size())),
            expected);
  // Only the first text is shifted, which gives a mix of one odd and one even address.
  Shifted oddA(a16);
  EXPECT_EQ(sign(comparator.compareUtf16(oddA.data(), b16.data(), a16.size(), b16.size())),
            expected);
  EXPECT_EQ(sign(comparator.compareUtf16Swapped(a16s.data(), b16s.data(), a16s.size(),
                                                b16s.size())),
            expected);
  auto a32 = utf32(a, false), b32 = utf32(b, false);
  EXPECT_EQ(sign(comparator.compareUtf32LittleEndian(a32.data(), b32.data(), a32.size(),
                                                     b32.size())),
            expected);
}

// The cases sit around the surrogate range, where the order of 16-bit units and that of code
// points part ways, and add empty texts and prefixes. Each pair is compared in both directions, so
// an error that favours one side shows.
TEST(UnicodeComparatorTest, CodePointOrderWithoutCollator) {
  Comparator comparator(newUnicodeComparator());
  struct Case {
    CodePoints a, b;
  } cases[] = {
      {{0x10000}, {0xFFFD}},  // first unit D800 is smaller, the code point is larger
      {{0xE000}, {0xD7FF}},
      {{0x1F600, 'a'}, {0x1F600, 'b'}},
      {{'a', 'b'}, {'a', 'b', 'c'}},
      {{}, {}},
      {{}, {'a'}},
      {{'a'}, {}},
      {{0xFFFF}, {0x10FFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    expectCodePointOrder(*comparator, c.a, c.b);
    expectCodePointOrder(*comparator, c.b, c.a);
  }
  EXPECT_TRUE(comparator->isOk());
}

TEST(UnicodeComparatorTest, LongTextsAgreeWithTheReferenceAcrossChunks) {
  Comparator comparator(newUnicodeComparator());
  // The fixed seed produces the same texts on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    CodePoints a;
    // From 100 to 399 code points. Supplementary ones take two units each in UTF-16, so characters
    // fall at varying offsets.
    int length = 100 + random() % 300;
    // Supplementary characters and the BMP code points just below and above the surrogates.
    for (int i = 0; i < length; ++i) {
      switch (random() % 3) {
        case 0: a.push_back(0x10000 + random() % 0x1000); break;
        case 1: a.push_back(0xD700 + random() % 0x100); break;
        default: a.push_back(0xE000 + random() % 0x100); break;
      }
    }
    CodePoints b = a;
    switch (round % 4) {
      case 0: break;
      // Flipping the lowest bit keeps a code point within its range, so no lone surrogate can
      // arise: 0xD7FF becomes 0xD7FE.
      case 1: b[random() % b.size()] ^= 1; break;
      // Drops 1 to 10 code points, leaving b a proper prefix of a. The minimum length of 100 keeps
      // this from underflowing.
      case 2: b.resize(b.size() - 1 - random() % 10); break;
      // 0x10FFFF is above all generated values, so b is larger, with the difference at the very
      // end.
      case 3: b.back() = 0x10FFFF; break;
    }
    expectCodePointOrder(*comparator, a, b);
    expectCodePointOrder(*comparator, b, a);
  }
}

TEST(UnicodeComparatorTest, SurrogatePairAtTheChunkBoundaryStaysWhole) {
  // 300 bytes: units 127 and 128 (bytes 254-257) are one surrogate pair.
  CodePoints a(127, 'x');
  // The 127 units before it fill bytes 0-253. 0x10400 is D801 DC00 and 0x10401 is D801 DC01, so
  // the first halves match and the difference lies entirely in the unit at bytes 256-257.
  a.push_back(0x10400);
  // 149 code points with one pair make 150 units, which is 300 bytes.
  a.resize(149, 'y');
  CodePoints b = a;
  b[127] = 0x10401;
  ASSERT_EQ(utf16(a, false).size(), 300u);
  Comparator comparator(newUnicodeComparator());
  expectCodePointOrder(*comparator, a, b);
  expectCodePointOrder(*comparator, b, a);
}

TEST(UnicodeComparatorTest, Utf32LittleEndianIsNumericOrder) {
  Comparator comparator(newUnicodeComparator());
  // The value is 0x100, yet its first byte is smaller than the FF of the other. A byte-by-byte
  // comparison would get the order wrong; the numeric one gives 256 > 255.
  const uint8_t u0100[] = {0x00, 0x01, 0x00, 0x00};
  const uint8_t u00ff[] = {0xFF, 0x00, 0x00, 0x00};
  EXPECT_EQ(comparator->compareUtf32LittleEndian(u0100, u00ff, 4, 4), 1);
  EXPECT_EQ(comparator->compareUtf32LittleEndian(u00ff, u0100, 4, 4), -1);
  EXPECT_EQ(comparator->compareUtf32LittleEndian(u00ff, u00ff, 4, 4), 0);
  EXPECT_EQ(comparator->compareUtf32LittleEndian(u00ff, u00ff, 4, 0), 1);
}

using UnicodeComparatorDriverTest = UnicodeDriverTest;

// Returns a comparator ready to collate. The wrapper must be set before the collator is opened.
// The check here is not fatal, so after a failure the comparator is still returned and the calling
// test goes on.
Comparator collating(IcuWrapper* wrapper) {
  Comparator comparator(newUnicodeComparator());
  comparator->setWrapper(wrapper);
  comparator->openCollator();
  EXPECT_TRUE(comparator->isOk()) << comparator->getErrorText();
  return comparator;
}

// Collation orders letters without regard to case first, where code-point order puts every
// capital first; every text form and byte order gives the same answer.
TEST_F(UnicodeComparatorDriverTest, CollationAgreesInEveryForm) {
  Comparator comparator = collating(wrapper_);
  struct Case {
    CodePoints a, b;
    int expected;
  } cases[] = {
      {{'a'}, {'B'}, -1},
      {{'B'}, {'c'}, -1},
      {{'r', 0xE9, 'a'}, {'r', 'e', 'z'}, -1},  // the accent is a lesser difference
      {{'a', 'b'}, {'a', 'b'}, 0},
      {{}, {'a'}, -1},
      // Texts of different lengths are weighed whole: the letters outweigh the case of the
      // first one.
      {{'A'}, {'a', 'b'}, -1},
      {{'a', 'b'}, {'B'}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    auto a8 = utf8(c.a), b8 = utf8(c.b);
    auto a16 = utf16(c.a, false), b16 = utf16(c.b, false);
    auto a16s = utf16(c.a, true), b16s = utf16(c.b, true);
    auto a32 = utf32(c.a, false), b32 = utf32(c.b, false);
    auto a32s = utf32(c.a, true), b32s = utf32(c.b, true);
    // Sizes are bytes, not characters: ab is 2 in UTF-8 and 4 in UTF-16.
    EXPECT_EQ(sign(comparator->compareUtf8(a8.data(), b8.data(), a8.size(), b8.size())),
              c.expected);
    EXPECT_EQ(sign(comparator->compareUtf16(a16.data(), b16.data(), a16.size(), b16.size())),
              c.expected);
    Shifted oddB(b16);
    EXPECT_EQ(sign(comparator->compareUtf16(a16.data(), oddB.data(), a16.size(), b16.size())),
              c.expected);
    EXPECT_EQ(sign(comparator->compareUtf16Swapped(a16s.data(), b16s.data(), a16s.size(),
                                                   b16s.size())),
              c.expected);
    EXPECT_EQ(sign(comparator->compareUtf32(a32.data(), b32.data(), a32.size(), b32.size())),
              c.expected);
    EXPECT_EQ(sign(comparator->compareUtf32Swapped(a32s.data(), b32s.data(), a32s.size(),
                                                   b32s.size())),
              c.expected);
    EXPECT_TRUE(comparator->isOk());
  }
}

TEST_F(UnicodeComparatorDriverTest, LongTextsDifferingAtTheEnd) {
  Comparator comparator = collating(wrapper_);
  CodePoints a(600, 'q'), b(600, 'q');
  a.back() = 'a';
  b.back() = 'B';
  auto a32 = utf32(a, false), b32 = utf32(b, false);
  EXPECT_LT(comparator->compareUtf32(a32.data(), b32.data(), a32.size(), b32.size()), 0);
  auto a16s = utf16(a, true), b16s = utf16(b, true);
  EXPECT_LT(comparator->compareUtf16Swapped(a16s.data(), b16s.data(), a16s.size(), b16s.size()),
            0);
  // Leaves 599 equal letters, so the first text is longer by one letter and must compare as
  // greater.
  b.pop_back();
  auto shorter = utf32(b, false);
  EXPECT_GT(comparator->compareUtf32(a32.data(), shorter.data(), a32.size(), shorter.size()), 0);
  // A difference of letters at the end outweighs one of case at the start, whatever the
  // length: the texts are not weighed a piece at a time.
  CodePoints c(300, 'q'), d(300, 'q');
  // The first letters differ only in case and would put c after d if they were weighed alone; the
  // last letters, a before b, must decide instead.
  c.front() = 'A';
  c.back() = 'a';
  d.front() = 'a';
  d.back() = 'b';
  auto c32 = utf32(c, false), d32 = utf32(d, false);
  EXPECT_LT(comparator->compareUtf32(c32.data(), d32.data(), c32.size(), d32.size()), 0);
  auto c16s = utf16(c, true), d16s = utf16(d, true);
  EXPECT_LT(comparator->compareUtf16Swapped(c16s.data(), d16s.data(), c16s.size(), d16s.size()),
            0);
}

TEST_F(UnicodeComparatorDriverTest, CloneKeepsCollatingAfterTheOriginalIsGone) {
  Comparator original = collating(wrapper_);
  // The clone comes back as a base type, hence the cast, and the caller owns it.
  Comparator copy(static_cast<UnicodeComparator*>(original->clone()));
  original.reset();
  EXPECT_TRUE(copy->isOk());
  // This order proves that collation is still active: by code point 'a' is 0x61 and 'B' is 0x42,
  // which would give the opposite answer.
  EXPECT_LT(copy->compareUtf8("a", "B", 1, 1), 0);
}

// Needs the wrapper but no opened collator. The match is exact, so a capital R is not found in
// "sorted", and a needle may start at a surrogate pair.
TEST_F(UnicodeComparatorDriverTest, Containment) {
  Comparator comparator(newUnicodeComparator());
  comparator->setWrapper(wrapper_);
  auto hay = utf16({'s', 'o', 'r', 't', 0x1F600, 'e', 'd'}, false);
  struct Case {
    CodePoints needle;
    bool found;
  } cases[] = {{{'r', 't'}, true}, {{0x1F600, 'e'}, true}, {{'t', 'r'}, false}, {{'R'}, false}};
  for (const auto& c : cases) {
    auto needle = utf16(c.needle, false);
    EXPECT_EQ(comparator->containsUtf16(hay.data(), needle.data(), hay.size(), needle.size()),
              c.found);
    Shifted oddHay(hay), oddNeedle(needle);
    EXPECT_EQ(comparator->containsUtf16(oddHay.data(), oddNeedle.data(), hay.size(),
                                        needle.size()),
              c.found);
  }
  // A long needle at an odd address is copied to the heap.
  CodePoints long_(300, 'z');
  auto big = utf16(long_, false);
  Shifted oddBig(big);
  EXPECT_TRUE(comparator->containsUtf16(oddBig.data(), oddBig.data(), big.size(), big.size()));
  // The needle is longer than the text searched, so it cannot occur there.
  EXPECT_FALSE(comparator->containsUtf16(hay.data(), big.data(), hay.size(), big.size()));
}

TEST(UnicodeComparatorTest, ContainmentAnswersWithoutTheWrapperWhenItCan) {
  // No wrapper: reaching it would stop the process.
  Comparator comparator(newUnicodeComparator());
  uint16_t text[] = {'a', 'b'};
  // An empty needle is found in any text, and a needle of 4 bytes cannot fit in 2. Both answers
  // follow from the lengths alone.
  EXPECT_TRUE(comparator->containsUtf16(text, text, 4, 0));
  EXPECT_FALSE(comparator->containsUtf16(text, text, 2, 4));
}

TEST_F(UnicodeComparatorDriverTest, PlainFunctionsCarryTheFailureIntoTheContext) {
  Comparator comparator = collating(wrapper_);
  char buffer[64];
  // The capacity field works in both directions: it holds the room in the buffer before a call
  // and, after a failure, the number of bytes written. A successful call leaves it at 5.
  UnicodeComparisonContext context{comparator.get(), 1, buffer, 5};
  UnicodeComparisonContext* pointer = &context;
  uint32_t one = 1;
  EXPECT_LT(unicode_compare_utf8("a", "B", &one, &one, &pointer), 0);
  EXPECT_EQ(context.ok, 1);
  EXPECT_EQ(context.errorCapacity, 5);

  unicode_compare_utf8(nullptr, "B", &one, &one, &pointer);  // refused by the collator
  EXPECT_EQ(context.ok, 0);
  ASSERT_EQ(context.errorCapacity, 5);
  std::string full = comparator->getErrorText();
  ASSERT_GT(full.size(), 5u);
  // The message is cut to the capacity and compared by count, with no terminator assumed.
  EXPECT_EQ(std::string(buffer, 5), full.substr(0, 5));

  // Must be set again before the next call, since the failure left the written length here. With
  // room for the full text, the field then returns its exact size.
  context.errorCapacity = sizeof buffer;
  unicode_compare_utf8(nullptr, "B", &one, &one, &pointer);  // refused by the collator
  EXPECT_EQ(std::string(buffer, context.errorCapacity), full);

  uint16_t a16[] = {'a'}, b16[] = {'B'};
  uint32_t two = 2;
  // Lengths are passed by address and in bytes, so 2 means one unit. The comparator still answers
  // properly after the earlier failures.
  EXPECT_LT(unicode_compare_utf16(a16, b16, &two, &two, &pointer), 0);
  EXPECT_EQ(unicode_contains_utf16(a16, a16, &two, &two, &pointer), 1);
}

using UnicodeComparatorDeathTest = UnicodeDriverTest;

// Each fatal call runs in a child process, so the comparator here keeps its earlier state and the
// next step can build on it. Opening without a wrapper, setting the wrapper twice and opening
// twice all stop.
TEST_F(UnicodeComparatorDeathTest, WrapperAndCollatorOrderIsEnforced) {
  Comparator comparator(newUnicodeComparator());
  EXPECT_DEATH(comparator->openCollator(), "in UnicodeComparator");
  comparator->setWrapper(wrapper_);
  EXPECT_DEATH(comparator->setWrapper(wrapper_), "in UnicodeComparator");
  comparator->openCollator();
  EXPECT_DEATH(comparator->openCollator(), "in UnicodeComparator");
}

}  // namespace TALVANE_UNITY_ID
