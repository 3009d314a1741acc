// Conditions over layout fields in a Unicode encoding, run end to end through the command
// program: comparisons by code point and searches (CT, NC) against the same predicates computed
// here over the code points, and the collator's order under TLV_UNICODE_COLLATION=1.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/definitions/tests/UnicodeText.h"
#include "engine/sort/tests/TestFiles.h"

namespace {

// A text of `units` UTF-16 code units from the alphabet, filled with blanks.
std::u32string unicodeText(std::mt19937* rng, const std::u32string& alphabet, int units) {
  std::u32string text;
  int used = 0;
  for (;;) {
    const char32_t c = alphabet[(*rng)() % alphabet.size()];
    const int size = c >= 0x10000 ? 2 : 1;
    if (used + size > units) break;
    text += c;
    used += size;
    if ((*rng)() % 5 == 0) break;
  }
  while (used < units) {
    text += U' ';
    ++used;
  }
  return text;
}

struct UnicodeRow {
  std::u32string a, c, b;
};

class UnicodeConditions : public TalvaneDirectoryTest {
 protected:
  // Records: a (8 bytes), c (8 bytes), b (4 bytes) in UTF-16LE, then a 6-digit line number.
  static constexpr int kRecordLength = 26;
  static const char* layout() {
    return "/RECORDLAYOUT r { a CHARACTER 8 ENCODING UTF-16LE, c CHARACTER 8 ENCODING UTF-16LE, "
           "b CHARACTER 4 ENCODING UTF-16LE, n CHARACTER 6 }\n";
  }
  void writeRows(const std::vector<UnicodeRow>& rows) {
    std::string data;
    for (size_t i = 0; i < rows.size(); ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%06zu", i);
      data += encode(rows[i].a, "UTF-16LE") + encode(rows[i].c, "UTF-16LE") +
              encode(rows[i].b, "UTF-16LE") + number;
    }
    writeFile(dir_ + "/in.dat", data);
  }
  // The line numbers of the records the condition includes, in input order.
  std::string included(const std::string& environment, const std::string& condition) {
    const std::string length = std::to_string(kRecordLength);
    const std::string task = std::string(layout()) + "/INFILE in.dat FIXED " + length +
                             "\n/CONDITION w " + condition + "\n/KEYS r.n\n/INCLUDE w\n" +
                             "/OUTFILE out.dat FIXED " + length + "\n";
    writeFile(dir_ + "/job.task", task);
    shell("rm -f '" + dir_ + "/out.dat'");
    EXPECT_EQ(shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                    "' < job.task > job.log 2>&1"),
              0)
        << task << readFile(dir_ + "/job.log");
    const std::string output = readFile(dir_ + "/out.dat");
    std::string numbers;
    for (size_t at = 0; at + kRecordLength <= output.size(); at += kRecordLength)
      numbers += output.substr(at + kRecordLength - 6, 6) + " ";
    return numbers;
  }
  static std::string expected(const std::vector<UnicodeRow>& rows,
                              const std::function<bool(const UnicodeRow&)>& holds) {
    std::string numbers;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!holds(rows[i])) continue;
      char number[16];
      std::snprintf(number, sizeof number, "%06zu ", i);
      numbers += number;
    }
    return numbers;
  }
};

TEST_F(UnicodeConditions, ComparisonsAndSearchesFollowTheCodePoints) {
  // Surrogate pairs order above U+FF21 by code point though their units are lower.
  const std::u32string alphabet = U"abAB\u00e9\uff21\U0001F600\U00010400";
  std::mt19937 rng(21);
  std::vector<UnicodeRow> rows;
  for (int i = 0; i < 600; ++i) {
    UnicodeRow row;
    row.a = unicodeText(&rng, alphabet, 4);
    row.c = rng() % 4 == 0 ? row.a : unicodeText(&rng, alphabet, 4);
    // b fills its two units: a blank would only be found among a's filling blanks.
    do row.b = unicodeText(&rng, alphabet, 2); while (row.b.find(U' ') != std::u32string::npos);
    if (rng() % 3 == 0 && row.a.size() >= 2 && row.a[0] < 0x10000 && row.a[1] < 0x10000)
      row.b = row.a.substr(0, 2);
    rows.push_back(row);
  }
  writeRows(rows);
  struct Case {
    const char* condition;
    std::function<bool(const UnicodeRow&)> holds;
  };
  const std::vector<Case> cases = {
      {"r.a GT r.c", [](const UnicodeRow& r) { return r.a > r.c; }},
      {"r.a LT r.c", [](const UnicodeRow& r) { return r.a < r.c; }},
      {"r.a EQ r.c", [](const UnicodeRow& r) { return r.a == r.c; }},
      {"r.a NE r.c", [](const UnicodeRow& r) { return r.a != r.c; }},
      {"r.a LE r.c", [](const UnicodeRow& r) { return r.a <= r.c; }},
      {"r.a CT r.b", [](const UnicodeRow& r) { return r.a.find(r.b) != std::u32string::npos; }},
      {"r.a NC r.b", [](const UnicodeRow& r) { return r.a.find(r.b) == std::u32string::npos; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    const std::string want = expected(rows, c.holds);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(included("", c.condition), want);
  }
}

TEST_F(UnicodeConditions, TheCollatorOrdersTheComparisonWhenCollationIsOn) {
  if (!exists(std::string(TALVANE_BINARY_DIR) + "/drivers/libROZOVAzadov.so"))
    GTEST_SKIP() << "the Unicode-services driver is not built";
  // Pairs whose order by the collator differs from their order by code point.
  const std::vector<UnicodeRow> rows = {
      {U"a   ", U"B   ", U"xx"},        // collator: a < B; code point: a > B
      {U"\u00e9   ", U"f   ", U"xx"},   // collator: é < f; code point: é > f
      {U"Z   ", U"\u00e4   ", U"xx"},   // collator: ä < Z; code point: Z < ä
      {U"b   ", U"a   ", U"xx"},        // both: b > a
  };
  writeRows(rows);
  EXPECT_EQ(included("", "r.a LT r.c"), "000002 ");
  EXPECT_EQ(included("TLV_UNICODE_COLLATION=1", "r.a LT r.c"), "000000 000001 ");
  EXPECT_EQ(included("TLV_UNICODE_COLLATION=1", "r.a GT r.c"), "000002 000003 ");
}

}  // namespace
