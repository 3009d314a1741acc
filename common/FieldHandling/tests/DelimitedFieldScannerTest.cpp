// Scanning delimited records: separator bytes, strings and blank runs, enclosed fields with
// doubled closing characters, records that end inside an enclosure, and the capacity.
#include "common/FieldHandling/DelimitedFieldScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char kBlanks[2] = {' ', '\t'};

std::vector<uint32_t> offsets(const DelimitedFieldScanner& s) {
  return std::vector<uint32_t>(s.separatorOffsets(), s.separatorOffsets() + s.separatorCount());
}

struct Case {
  const char* name;
  int32_t kind;
  std::string separator;
  std::string enclosing;  // opening and closing pairs, two bytes each
  int32_t capacity;
  std::string record;
  std::vector<uint32_t> expected;
};

TEST(DelimitedScan, SeparatorsOfARecord) {
  const std::vector<Case> cases = {
      {"one byte", 1, ",", "", 10, "a,b,,c", {1, 3, 4}},
      {"one byte at both ends", 1, ",", "", 10, ",a,", {0, 2}},
      {"a string", 1, "||", "", 10, "a||b|c||", {1, 6}},
      {"a string overlapping itself", 1, "||", "", 10, "a|||b", {1}},
      {"a string with a repeated byte", 1, "aab", "", 10, "xaaab.aab", {2, 6}},
      {"blank runs", 0, "", "", 10, "  a \t b  c", {3, 7}},
      {"the capacity", 1, ",", "", 2, "a,b,c,d", {1, 3}},
      {"no capacity", 1, ",", "", 0, "a,b", {}},
      {"an enclosed separator", 1, ",", "\"\"", 10, "\"a,b\",c", {5}},
      {"a doubled closing character", 1, ",", "\"\"", 10, "\"a\"\",b\",c", {7}},
      {"blanks before the opening", 1, ",", "\"\"", 10, " \"a,b\",c", {6}},
      {"an enclosure to the end", 1, ",", "\"\"", 10, "x,\"a,b", {1}},
      {"a pair of two characters", 1, ";", "()", 10, "(a;b);c;d", {5, 7}},
      {"a string separator and enclosing", 1, "::", "''", 10, "'a::b'::c", {6}},
      // Blank separators: blanks in front of a quote are separators, not skipped.
      {"blank runs with enclosing", 0, "", "\"\"", 10, "\"a b\" c", {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelimitedFieldScanner s;
    s.define(c.kind, kEncodingAscii, c.separator.data(),
             static_cast<uint32_t>(c.separator.size()), kBlanks, 2);
    for (size_t i = 0; i + 1 < c.enclosing.size(); i += 2) {
      s.addEnclosingCharacters(&c.enclosing[i], &c.enclosing[i + 1]);
    }
    s.setFieldCapacity(c.capacity);
    s.scan(c.record.data(), c.record.data() + c.record.size());
    EXPECT_EQ(offsets(s), c.expected);
    // A copy scans alike.
    DelimitedFieldScanner copy(s);
    copy.scan(c.record.data(), c.record.data() + c.record.size());
    EXPECT_EQ(offsets(copy), c.expected);
  }
}

TEST(DelimitedScan, TheEnclosureOfEachFieldIsAnalysed) {
  DelimitedFieldScanner s;
  s.define(1, kEncodingAscii, ",", 1, kBlanks, 2);
  s.addEnclosingCharacters("\"", "\"");
  s.setFieldCapacity(4);
  const std::string record = "\"a\"\"b\"\"c\",plain, \"open";
  s.scan(record.data(), record.data() + record.size());
  ASSERT_EQ(s.separatorCount(), 2);
  EXPECT_EQ(s.locatedFields(), 3);
  const EnclosureAnalysis* a = s.enclosureAnalyses();
  EXPECT_EQ(a[0].enclosed, 1);
  EXPECT_EQ(a[0].openingOffset, 0);
  EXPECT_EQ(a[0].open, 0);
  EXPECT_EQ(a[0].closingOffset, 8);
  EXPECT_EQ(a[0].doubled, 2);
  EXPECT_EQ(a[1].enclosed, 0);
  // The last field: the search found no separator, its enclosure was analysed and is open.
  EXPECT_EQ(a[2].enclosed, 1);
  EXPECT_EQ(a[2].openingOffset, 1);
  EXPECT_EQ(a[2].open, 1);
  EXPECT_EQ(a[2].closingOffset, 6);  // the end of the range
}

// The scan with one separator byte finds a field's closing character and the separator after it
// from the same sixteen-byte loads. It must agree with a byte-by-byte reading of the field over
// records whose quotes, doubled quotes, runs of three and separators fall on either side of a
// chunk's edge, records shorter than a chunk, and records ending inside an enclosure; each
// record sits alone in a buffer of its own size, so that a read beyond it shows under the
// address sanitizer.
TEST(DelimitedScan, TheOneByteScanAgreesWithAByteByByteReading) {
  struct Field {
    EnclosureAnalysis analysis;
    int64_t separator;  // offset in the record, -1 for none
  };
  // The reading the scan must reproduce: blanks skipped, then an opening quote, closing quotes
  // doubled inside; the separator searched from the closing quote on.
  const auto read = [](const char* start, const char* end, int capacity) {
    std::vector<Field> fields;
    const char* p = start;
    while (static_cast<int>(fields.size()) < capacity) {
      Field f{EnclosureAnalysis{}, -1};
      f.analysis.width = 1;
      const char* at = p;
      while (at < end && (*at == ' ' || *at == '\t')) ++at;
      const char* from = p;
      if (at < end && *at == '"') {
        f.analysis.enclosed = 1;
        f.analysis.openingOffset = static_cast<int32_t>(at - p);
        f.analysis.open = 1;
        const char* q = at + 1;
        int32_t pairs = 0;
        for (; q < end; ++q) {
          if (*q != '"') continue;
          if (q + 1 < end && q[1] == '"') {
            ++pairs;
            ++q;
            continue;
          }
          f.analysis.open = 0;
          break;
        }
        f.analysis.doubled = pairs;
        f.analysis.closingOffset = static_cast<int32_t>((q < end ? q : end) - p);
        from = q < end ? q : end;
      }
      const char* at2 = std::find(from, end, ',');
      if (at2 < end) f.separator = at2 - start;
      fields.push_back(f);
      if (at2 >= end) break;
      p = at2 + 1;
    }
    return fields;
  };
  DelimitedFieldScanner s;
  s.define(1, kEncodingAscii, ",", 1, kBlanks, 2);
  s.addEnclosingCharacters("\"", "\"");
  s.setFieldCapacity(100);
  std::mt19937 random(47);
  const char alphabet[] = {'a', 'b', ',', '"', '"', ' ', '\t'};
  for (int i = 0; i < 20000; ++i) {
    const size_t n = random() % 70;
    std::unique_ptr<char[]> record(new char[n + 1]);
    for (size_t k = 0; k < n; ++k) record[k] = alphabet[random() % sizeof alphabet];
    const char* start = record.get();
    const char* end = start + n;
    s.scan(start, end);
    const std::vector<Field> expected = read(start, end, 100);
    SCOPED_TRACE(std::string(start, n));
    ASSERT_EQ(static_cast<size_t>(s.separatorCount()) + 1, expected.size());
    for (size_t f = 0; f < expected.size(); ++f) {
      const EnclosureAnalysis& got = s.enclosureAnalyses()[f];
      const EnclosureAnalysis& want = expected[f].analysis;
      SCOPED_TRACE(f);
      EXPECT_EQ(got.enclosed, want.enclosed);
      EXPECT_EQ(got.width, 1);
      if (f + 1 < expected.size()) {
        EXPECT_EQ(static_cast<int64_t>(s.separatorOffsets()[f]), expected[f].separator);
      }
      if (want.enclosed == 0) continue;
      EXPECT_EQ(got.openingOffset, want.openingOffset);
      EXPECT_EQ(*got.closing, '"');
      EXPECT_EQ(got.open, want.open);
      EXPECT_EQ(got.closingOffset, want.closingOffset);
      EXPECT_EQ(got.doubled, want.doubled);
    }
  }
}

TEST(SeparatorPositions, AllSearchModesAgreeWithTheScan) {
  struct Case {
    int32_t kind;
    std::string separator;
    std::string record;
  };
  const Case cases[] = {{1, ",", "a,,b,c,"}, {1, "<>", "a<>b<<>>c<>"}, {0, "", " a \t b  c "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    DelimitedFieldScanner s;
    s.define(c.kind, kEncodingAscii, c.separator.data(),
             static_cast<uint32_t>(c.separator.size()), kBlanks, 2);
    s.setFieldCapacity(8);
    const char* end = c.record.data() + c.record.size();
    s.scan(c.record.data(), end);
    uint32_t found[8];
    const int32_t n = s.separatorScanner().locateFields(c.record.data(), end, found, 8);
    EXPECT_EQ(std::vector<uint32_t>(found, found + n), offsets(s));
    EXPECT_EQ(s.separatorScanner().locateFields(c.record.data(), end, found, 1),
              s.separatorCount() > 0 ? 1 : 0);
  }
}

TEST(DelimitedScan, WithoutSeparatorsTheRecordIsOneField) {
  DelimitedFieldScanner s;
  s.defineWithoutSeparators();
  s.setFieldCapacity(3);
  const std::string record = "a,b c";
  s.scan(record.data(), record.data() + record.size());
  EXPECT_EQ(s.separatorCount(), 0);
  EXPECT_EQ(s.locatedFields(), 1);
}

TEST(DelimitedScanDeathTest, DefinitionsOutsideTheContractStop) {
  struct Case {
    const char* name;
    int32_t kind;
    const char* separator;
    uint32_t length;
    const char* blanks;
    int32_t blankCount;
    const char* message;
  };
  const Case cases[] = {
      {"an empty separator", 1, ",", 0, kBlanks, 2, "148 in"},
      {"an unknown kind", 5, ",", 1, kBlanks, 2, "69 in common/FieldHandling FieldSeparatorScanner"},
      {"one blank character", 1, ",", 1, kBlanks, 1, "305 in"},
      {"a count without blank characters", 0, nullptr, 0, nullptr, 2, "305 in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelimitedFieldScanner s;
    EXPECT_DEATH(s.define(c.kind, kEncodingAscii, c.separator, c.length, c.blanks, c.blankCount),
                 c.message);
  }
  DelimitedFieldScanner s;
  s.define(0, kEncodingAscii, nullptr, 0, nullptr, 0);  // the default blank and tab
  EXPECT_EQ(s.getSeparator(), " ");
}

TEST(DelimitedScanDeathTest, EnclosingWithoutSeparatorsIsAnInternalError) {
  DelimitedFieldScanner s;
  s.defineWithoutSeparators();
  EXPECT_DEATH(s.addEnclosingCharacters("\"", "\""), "");
}

TEST(DelimitedScan, SearchMethodAndSkipTableOfADefinition) {
  struct Case {
    int32_t kind;
    int32_t width;
    uint32_t length;
    int32_t method;
  };
  const Case cases[] = {{1, 1, 1, 0}, {1, 1, 3, 1}, {1, 2, 2, 2}, {1, 4, 4, 2}, {0, 1, 1, 2},
                        {0, 2, 2, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(DelimitedFieldScanner::searchMethodFor(c.kind, c.width, c.length), c.method)
        << c.kind << " " << c.width << " " << c.length;
  }
  // The shift of a byte is its distance from the window's end, its last place before the end
  // deciding: "abab" gives a 1 (position 2) and b 2 (position 1, its last byte not counted).
  uint32_t table[256];
  DelimitedFieldScanner::buildSkipTable("abab", 4, 1, table);
  EXPECT_EQ(table[static_cast<unsigned char>('a')], 1u);
  EXPECT_EQ(table[static_cast<unsigned char>('b')], 2u);
  EXPECT_EQ(table[static_cast<unsigned char>('x')], 4u);
  EXPECT_EQ(table[0], 4u);
}

TEST(DelimitedScan, ACopyHasItsOwnRoomAndNoResultsYet) {
  DelimitedFieldScanner s;
  s.define(1, kEncodingAscii, ",", 1, kBlanks, 2);
  s.addEnclosingCharacters("\"", "\"");
  s.setFieldCapacity(4);
  const std::string record = "\"a,b\",c,d";
  s.scan(record.data(), record.data() + record.size());
  ASSERT_EQ(s.separatorCount(), 2);
  DelimitedFieldScanner copy(s);
  EXPECT_EQ(copy.separatorCount(), 0);
  EXPECT_EQ(copy.fieldCapacity(), 4);
  const std::string other = "x,\"y,z\"";
  copy.scan(other.data(), other.data() + other.size());
  EXPECT_EQ(offsets(copy), (std::vector<uint32_t>{1}));
  EXPECT_EQ(copy.enclosureAnalyses()[1].enclosed, 1);
  // The source keeps its own results.
  EXPECT_EQ(offsets(s), (std::vector<uint32_t>{5, 7}));
  EXPECT_EQ(s.enclosureAnalyses()[0].enclosed, 1);
  EXPECT_EQ(s.enclosureAnalyses()[1].enclosed, 0);
}

TEST(DelimitedScan, WideEnclosingPairsAreKeptInAList) {
  DelimitedFieldScanner s;
  const char blanks[4] = {' ', 0, '\t', 0};
  s.define(1, kEncodingUtf16LE, ",\0", 2, blanks, 2);
  s.addEnclosingCharacters("\"\0", "\"\0");
  int32_t listForm = -1;
  int32_t width = 0;
  const std::vector<std::pair<std::string, std::string>>* pairs = nullptr;
  ASSERT_TRUE(s.getEnclosingDefinition(&listForm, &width, &pairs));
  EXPECT_EQ(listForm, 1);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(pairs->size(), 1u);
}

TEST(DelimitedScanDeathTest, ChoicesOutsideTheContractStop) {
  EXPECT_DEATH(DelimitedFieldScanner::searchMethodFor(2, 1, 1),
               "219 in common/FieldHandling DelimitedFieldScanner");
  uint32_t table[256];
  EXPECT_DEATH(DelimitedFieldScanner::buildSkipTable(",", 1, 1, table),
               "279 in common/FieldHandling DelimitedFieldScanner");
  EXPECT_DEATH(DelimitedFieldScanner::buildSkipTable(",\0", 2, 2, table),
               "279 in common/FieldHandling DelimitedFieldScanner");
}

TEST(DelimitedScanDeathTest, AScannerNeverDefinedCannotBeCopied) {
  DelimitedFieldScanner s;
  EXPECT_DEATH({ DelimitedFieldScanner copy(s); },
               "89 in common/FieldHandling DelimitedFieldScanner");
  s.defineWithoutSeparators();
  DelimitedFieldScanner copy(s);  // no separators is a definition
  EXPECT_FALSE(copy.defined());
}

}  // namespace
