// Trim sets of fields, prepared values of enclosed delimited fields, and the numeric text
// reduction they use.
#include <string>

#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/conversions/vhengutl.h"
#include "engine/conversions/vhtrimset.h"

namespace {

class TrimSetTest : public DefinitionsTest {
 protected:
  // Results come as a pointer and a length, possibly into the middle of a longer text, so no
  // terminating null may be relied on.
  static std::string text(const unsigned char* bytes, int32_t length) {
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  }
};

TEST_F(TrimSetTest, DefaultSetsAreTheControlCharactersInTheFieldsEncoding) {
  TrimSet set{};
  int32_t kind = -1;
  // A null character list asks for the default set: line feed, vertical tab, form feed, carriage
  // return and escape, in that order. The last argument selects the encoding the characters are
  // stored in.
  vhcstrmi(0, nullptr, 0, &kind, &set, 8);
  ASSERT_EQ(set.count, 5);
  std::string ascii;
  for (const auto& c : set.characters) ascii += static_cast<char>(c.bytes[0]);
  EXPECT_EQ(ascii, "\x0A\x0B\x0C\x0D\x1B");
  // The same set is filled again without being cleared, so each call has to replace what the one
  // before left. In EBCDIC only line feed (25) and escape (27) have codes that differ from ASCII;
  // the three between them are equal.
  vhcstrmi(0, nullptr, 0, &kind, &set, 13);  // code page 500
  std::string ebcdic;
  for (const auto& c : set.characters) ebcdic += static_cast<char>(c.bytes[0]);
  EXPECT_EQ(ebcdic, "\x25\x0B\x0C\x0D\x27");
  vhcstrmi(0, nullptr, 0, &kind, &set, 2);  // UTF-16BE
  // Characters take two bytes here. Big-endian order puts the zero byte first, so the line feed's
  // 0A is found at index 1.
  EXPECT_EQ(set.widthClass, 2);
  EXPECT_EQ(set.characters[0].length, 2);
  EXPECT_EQ(set.characters[0].bytes[1], 0x0A);
  EXPECT_EQ(vh_char_width_class(6), 4);
  EXPECT_EQ(vh_char_width_class(1), 1);
}

TEST_F(TrimSetTest, TrimmingPlainAndEnclosedValues) {
  unsigned char work[32];
  const unsigned char* out = nullptr;
  int32_t n = -1;
  const std::string blanks = "   \t ";
  // The length covers the whole text, three blanks, a tab and a blank, so both ends meet and the
  // result is empty. Null specification and enclosure pointers mean a plain value trimmed on both
  // sides.
  vhcprech_trim(reinterpret_cast<const unsigned char*>(blanks.data()), 5, nullptr, nullptr, work,
                32, &out, &n);
  EXPECT_EQ(n, 0);
  const std::string plain = "  ab c ";
  vhcprech_trim(reinterpret_cast<const unsigned char*>(plain.data()), 7, nullptr, nullptr, work,
                32, &out, &n);
  EXPECT_EQ(text(out, n), "ab c");
  TrimSpecification spec{1, nullptr, nullptr, 0};
  // One enclosing byte at each end. Trimming works between them and keeps them: the six bytes
  // shrink to four, with the closing quote moved next to the b. No single stretch of the input
  // looks like that, so the result cannot simply point into it.
  Enclosure quotes{1, 1};
  const std::string enclosed = "\" ab \"";
  vhcprech_trim(reinterpret_cast<const unsigned char*>(enclosed.data()), 6, &spec, &quotes, work,
                32, &out, &n);
  EXPECT_EQ(text(out, n), "\"ab\"");
}

TEST_F(TrimSetTest, EnclosedNumbersAreReducedBetweenTheirEnclosingCharacters) {
  unsigned char work[64];
  const unsigned char* out = nullptr;
  int32_t n = -1;
  Enclosure quotes{1, 1};
  // Record texts are in the process locale's form.
  const std::string edited = "\"" + processNumberText(" +0012.50") + "\"";
  // Only the part between the quotes is reduced: the blank, the plus sign, the leading zeros and
  // the last zero go, and the quotes are put back around 12.5.
  vhcprech_edited(reinterpret_cast<const unsigned char*>(edited.data()),
                  static_cast<int32_t>(edited.size()), &quotes, work, 64, &out, &n);
  EXPECT_EQ(text(out, n), "\"" + processNumberText("12.5") + "\"");
  const std::string canonical = "\"" + processNumberText("1.5E3") + "\"";
  vhcprech_scientific(reinterpret_cast<const unsigned char*>(canonical.data()),
                      static_cast<int32_t>(canonical.size()), &quotes, work, 64, &out, &n);
  // A text that is already shortest is handed back by pointer, not copied into the work area. The
  // input must therefore stay alive as long as the result is used, and the work area cannot be
  // assumed to hold it.
  EXPECT_EQ(out, reinterpret_cast<const unsigned char*>(canonical.data()));  // unchanged
  EXPECT_EQ(n, static_cast<int32_t>(canonical.size()));
  const std::string padded = "\"" + processNumberText("01.50E03") + "\"";
  vhcprech_scientific(reinterpret_cast<const unsigned char*>(padded.data()),
                      static_cast<int32_t>(padded.size()), &quotes, work, 64, &out, &n);
  EXPECT_EQ(text(out, n), canonical);
}

TEST_F(TrimSetTest, NumericTextReduction) {
  struct Case {
    std::string in;
    // With 1, the all-zero text "000" is reduced to two zeros instead of one.
    int doubleZero;
    std::string out;
  } cases[] = {
      {"  -0012.500", 0, "-12.5"}, {"100", 0, "100"}, {"0.000", 0, "0"},
      {"000", 1, "00"},            {"+7.", 0, "7"},
  };
  for (const auto& c : cases) {
    char out[32];
    const std::string in = processNumberText(c.in);  // in the process locale's form
    // The function returns the length it wrote, and the string is built from that count rather
    // than from a terminator.
    const int32_t n =
        vh_sci_normalise_text(in.data(), static_cast<int32_t>(in.size()), out, c.doubleZero);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), processNumberText(c.out)) << in;
  }
  MaskHolder mask{};
  // The mask for four digits is a chain of two elements whose counts, 3 and 1, add up to the
  // argument.
  vh_default_numeric_mask(4, &mask);
  ASSERT_NE(mask.elements, nullptr);
  EXPECT_EQ(mask.elements->kind, 3);
  EXPECT_EQ(mask.elements->count, 3);
  EXPECT_EQ(mask.elements->next->kind, 2);
  EXPECT_EQ(mask.elements->next->count, 1);
}

int g_seen = 0;
void remember(void* a, void*, void*, InvocationContext* context) {
  // Adding one for a non-null context makes the outcome tell two things at once: 41 would mean the
  // argument arrived without the invocation, 42 means both arrived.
  g_seen = *static_cast<int*>(a) + (context != nullptr ? 1 : 0);
}

TEST_F(TrimSetTest, ContextCallbacksReceiveTheInvocation) {
  int value = 41;
  vh_context_callback(&value, nullptr, nullptr);  // none stored: nothing happens
  EXPECT_EQ(g_seen, 0);
  vh_set_context_callback(remember);
  vh_context_callback(&value, nullptr, nullptr);
  EXPECT_EQ(g_seen, 42);
  // The callback outlives the test that stored it, so it is removed here; otherwise later calls in
  // this process would still reach remember.
  vh_set_context_callback(nullptr);
}

}  // namespace

namespace {

TEST_F(TrimSetTest, ExplicitCharactersAreConvertedIntoTheEncoding) {
  TrimSet set{};
  int32_t kind = 0;
  // Each character is widened to two bytes with the low byte first, so "*-" becomes 2A 00 2D 00
  // and explicitLength counts bytes, not characters. The expected string needs its explicit length
  // of 4 because it contains null bytes.
  vhcstrmi(5, "*-", 2, &kind, &set, 3);  // UTF-16LE
  EXPECT_EQ(kind, 5);
  ASSERT_EQ(set.explicitLength, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(set.explicitBytes), 4),
            std::string("*\0-\0", 4));
  // In a single-byte encoding the same characters are stored as given, one byte each.
  vhcstrmi(5, "*-", 2, &kind, &set, 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(set.explicitBytes), 2), "*-");
}

}  // namespace
