// What a scan tells (offsets, count, located fields, its definition) and the walk over the
// fields of a delimited range with the separator description of a value over several fields.
#include "common/FieldHandling/DelimitedFieldIterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/CharacterTables.h"
#include "common/FieldHandling/DelimitedFieldScanner.h"

namespace TALVANE_UNITY_ID {

// Feeds short literal records to a DelimitedFieldScanner and checks the numbers it reports, then
// hands such a scanner to a DelimitedFieldIterator and checks the fields it yields. A scanner is
// defined first, then given its enclosing characters and capacity, and its results are read after
// scan(). describe() and walk() are the bridge between the two classes: one packs a scanner into a
// SeparatorDescription, the other restarts an iterator on a range and collects its fields. The
// last test stands apart and checks the byte tables that mark separator or blank characters.
const char kBlanks[] = " \t";

// The located count exceeds the offsets by one when the scan reaches the end of the record:
// "a,b,,c" has separators at 1, 3 and 4 and so four fields. With capacity 2 the scan stops after
// offsets 1 and 3, and the field after the last separator is not counted.
TEST(ScanResults, OffsetsCountAndLocatedFields) {
  struct Case {
    const char* name;
    int32_t kind;
    std::string separator;
    int32_t capacity;
    std::string record;
    std::vector<uint32_t> offsets;
    int32_t located;
    // 0 for a one-byte separator, 1 for a longer string, 2 for blank runs.
    int32_t method;
  };
  const std::vector<Case> cases = {
      {"a comma", 1, ",", 10, "a,b,,c", {1, 3, 4}, 4, 0},
      {"a comma, capacity 2", 1, ",", 2, "a,b,,c", {1, 3}, 2, 0},
      {"two colons", 1, "::", 10, "a::b::c", {1, 4}, 3, 1},
      {"blank runs", 0, "", 10, "a   b", {1}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelimitedFieldScanner s;
    s.define(c.kind, kEncodingAscii, c.separator.data(),
             static_cast<uint32_t>(c.separator.size()), kBlanks, 2);
    s.setFieldCapacity(c.capacity);
    s.scan(c.record.data(), c.record.data() + c.record.size());
    const uint32_t* offsets = nullptr;
    const EnclosureAnalysis* analyses = nullptr;
    int32_t count = 0;
    int32_t located = 0;
    s.getScanResults(&offsets, &count, &analyses, &located);
    EXPECT_EQ(std::vector<uint32_t>(offsets, offsets + count), c.offsets);
    EXPECT_EQ(located, c.located);
    EXPECT_EQ(s.searchMethod(), c.method);
    int32_t kind = -1;
    const char* separator = nullptr;
    uint32_t length = 0;
    const char* blank = nullptr;
    const char* tab = nullptr;
    int32_t width = 0;
    // Must be an ASSERT: blank and tab are dereferenced below and would still be null if no
    // definition came back.
    ASSERT_TRUE(s.getDefinition(&kind, &separator, &length, &blank, &tab, &width));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(*blank, ' ');
    EXPECT_EQ(*tab, '\t');
    EXPECT_EQ(width, 1);
  }
  // With no separators there is nothing to hand back, so both getters answer false.
  DelimitedFieldScanner none;
  none.defineWithoutSeparators();
  int32_t kind = 0, width = 0, form = 0;
  const char *separator = nullptr, *blank = nullptr, *tab = nullptr;
  uint32_t length = 0;
  const std::vector<std::pair<std::string, std::string>>* pairs = nullptr;
  EXPECT_FALSE(none.getDefinition(&kind, &separator, &length, &blank, &tab, &width));
  EXPECT_FALSE(none.getEnclosingDefinition(&form, &width, &pairs));
}

TEST(ScanResults, ABlankBeforeAQuoteIsSkippedOnlyWithANonBlankSeparator) {
  // With a comma the blank belongs to the enclosed field; with blank runs it is a separator and
  // the quote opens the next field.
  const std::string record = "a, \"b c\",d";
  DelimitedFieldScanner comma;
  comma.define(1, kEncodingAscii, ",", 1, kBlanks, 2);
  comma.addEnclosingCharacters("\"", "\"");
  comma.setFieldCapacity(5);
  comma.scan(record.data(), record.data() + record.size());
  EXPECT_EQ(comma.separatorCount(), 2);
  EXPECT_EQ(comma.enclosureAnalyses()[1].enclosed, 1);
  // Counted from the start of the field, not of the record: the field starts at 2, after the
  // comma, and the quote stands at 3.
  EXPECT_EQ(comma.enclosureAnalyses()[1].openingOffset, 1);
  int32_t form = -1, width = 0;
  const std::vector<std::pair<std::string, std::string>>* pairs = nullptr;
  ASSERT_TRUE(comma.getEnclosingDefinition(&form, &width, &pairs));
  EXPECT_EQ(form, 0);
  EXPECT_EQ(pairs->size(), 1u);

  // Blanks at 1, 5 and 8 separate. Were the quotes honoured, the blank at 5 would be hidden and
  // the count would be 2.
  const std::string spaced = "a  \"b c\" d";
  DelimitedFieldScanner blanks;
  blanks.define(0, kEncodingAscii, nullptr, 0, kBlanks, 2);
  blanks.addEnclosingCharacters("\"", "\"");
  blanks.setFieldCapacity(5);
  blanks.scan(spaced.data(), spaced.data() + spaced.size());
  // The second field begins at the second blank: not skipped, so it is not enclosed and the
  // blank inside the quotes separates.
  EXPECT_EQ(blanks.separatorCount(), 3);
  EXPECT_EQ(blanks.enclosureAnalyses()[1].enclosed, 0);
}

// The description keeps a pointer to the scanner, so the scanner has to outlive the description
// and an iterator built from it.
SeparatorDescription describe(const DelimitedFieldScanner& s) {
  SeparatorDescription d{};
  d.configured = true;
  d.kind = s.separatorKind();
  d.separator = s.getSeparator().data();
  d.separatorLength = static_cast<uint32_t>(s.getSeparator().size());
  d.scanner = &s;
  d.enclosed = s.enclosedScanner();
  return d;
}

// Copies each field into a string, so the result stays valid after a temporary range is gone. No
// field is trimmed here, hence the raw start and the field's start must be the same address.
std::vector<std::string> walk(DelimitedFieldIterator& it, const std::string& range) {
  it.reset(reinterpret_cast<const unsigned char*>(range.data()),
           static_cast<uint32_t>(range.size()));
  std::vector<std::string> fields;
  while (it.nextField()) {
    ValueSlice field{};
    ValueExtractionInformation information{};
    it.getCurrentField(field, information);
    fields.emplace_back(reinterpret_cast<const char*>(field.data), field.length);
    EXPECT_EQ(information.rawStart, field.data);
  }
  return fields;
}

TEST(FieldIterator, WalksTheFieldsOfARange) {
  DelimitedFieldScanner comma;
  comma.define(1, kEncodingAscii, ",", 1, kBlanks, 2);
  DelimitedFieldIterator it(describe(comma));
  EXPECT_FALSE(it.nextField());  // nothing started
  const std::string ab = "a,b";
  it.reset(reinterpret_cast<const unsigned char*>(ab.data()), 3);
  EXPECT_TRUE(it.nextField());
  EXPECT_TRUE(it.nextField());
  EXPECT_FALSE(it.nextField());
  // The same iterator is used again after reset(). A separator at the very end is followed by one
  // more, empty, field: three commas give four fields.
  EXPECT_EQ(walk(it, "a,,c,"), (std::vector<std::string>{"a", "", "c", ""}));

  DelimitedFieldScanner quoted;
  quoted.define(1, kEncodingAscii, "::", 2, kBlanks, 2);
  quoted.addEnclosingCharacters("'", "'");
  DelimitedFieldIterator q(describe(quoted));
  // The separator inside the quotes does not split, and the quotes stay in the field's bytes.
  EXPECT_EQ(walk(q, "'a::b'::c"), (std::vector<std::string>{"'a::b'", "c"}));
  q.reset(reinterpret_cast<const unsigned char*>("'x'"), 3);
  ASSERT_TRUE(q.nextField());
  ValueSlice field{};
  EnclosureAnalysis analysis{};
  ValueExtractionInformation information{};
  // The analysis is written to the caller's own structure through this pointer. For 'x' the
  // closing quote is the third byte, so closingOffset is 2.
  information.enclosureAnalysis = &analysis;
  q.getCurrentField(field, information);
  EXPECT_EQ(analysis.enclosed, 1);
  EXPECT_EQ(analysis.closingOffset, 2);

  // An empty range has one empty field, at its start.
  const std::string empty = "x";
  // Length 0 over a real byte gives the empty field an address to compare, and the x must not
  // appear in it.
  it.reset(reinterpret_cast<const unsigned char*>(empty.data()), 0);
  ASSERT_TRUE(it.nextField());
  ValueSlice none{};
  ValueExtractionInformation where{};
  it.getCurrentField(none, where);
  EXPECT_EQ(where.rawStart, reinterpret_cast<const unsigned char*>(empty.data()));
  EXPECT_EQ(where.rawLength, 0u);
  EXPECT_FALSE(it.nextField());

  DelimitedFieldScanner blanks;
  blanks.define(0, kEncodingAscii, nullptr, 0, kBlanks, 2);
  DelimitedFieldIterator b(describe(blanks));
  // A run of blanks belongs to the field after it, so joining the fields gives the range back.
  EXPECT_EQ(walk(b, "a  b c"), (std::vector<std::string>{"a", "  b", " c"}));
}

TEST(CharacterTables, MarkTheirCharacters) {
  unsigned char table[256];
  // Filled with 7 so that a sum of 2 shows that the other 254 entries were cleared, not merely
  // that two were set.
  std::memset(table, 7, sizeof table);
  markBlankAndTab(table);
  int marked = 0;
  for (unsigned char v : table) marked += v;
  EXPECT_EQ(marked, 2);
  EXPECT_EQ(table[' '], 1);
  EXPECT_EQ(table['\t'], 1);
  markTwoCharacters(";|", table);
  // The blank's mark from the earlier call has to go: the table is rebuilt, not added to.
  EXPECT_EQ(table[' '], 0);
  EXPECT_EQ(table[';'], 1);
  EXPECT_EQ(table['|'], 1);
  char pair[2];
  setBlankAndTab(pair);
  EXPECT_EQ(pair[0], ' ');
  EXPECT_EQ(pair[1], '\t');
  const char wide[] = {' ', 0, '\t', 0};
  CharacterSetDescriptor d{};
  initCharacterSetDescriptor(2, wide, table, &d);
  // The second character lies one width, two bytes, after the first. The descriptor points into
  // the caller's array and table, so both must outlive it.
  EXPECT_EQ(d.second, wide + 2);
  EXPECT_EQ(d.table, table);
}

}  // namespace TALVANE_UNITY_ID
