// Finding a delimited field in a record by its position words: start and end fields, offsets,
// NOBLANK, enclosed separators and records with too few fields.
#include "engine/fields/vhdelimfld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/FieldHandling/DelimitedFieldScanner.h"

namespace {

const char kBlanks[2] = {' ', '\t'};

struct Case {
  const char* name;
  std::string record;
  std::vector<int32_t> position;  // the six words, 0-based
  bool enclosure;
  std::string value;
  int found;
  int32_t enclosed;
};

TEST(DelimitedFieldFinder, FieldsByTheirPositionWords) {
  const std::vector<Case> cases = {
      {"the first field", "ab,cd,ef", {0, 0, 0, -1, -1, 0}, false, "ab", 1, 0},
      {"a middle field", "ab,cd,ef", {1, 0, 0, -1, -1, 0}, false, "cd", 2, 0},
      {"the last field", "ab,cd,ef", {2, 0, 0, -1, -1, 0}, false, "ef", 3, 0},
      {"an empty field", "ab,,ef", {1, 0, 0, -1, -1, 0}, false, "", 2, 0},
      {"an offset in the field", "ab,cdef,g", {1, 2, 0, -1, -1, 0}, false, "ef", 2, 0},
      {"an offset beyond the field", "ab,cd,g", {1, 5, 0, -1, -1, 0}, false, "", 2, 0},
      {"NOBLANK skips leading blanks", "ab,  cd,g", {1, 1, 1, -1, -1, 0}, false, "d", 2, 0},
      {"without NOBLANK blanks count", "ab,  cd,g", {1, 1, 0, -1, -1, 0}, false, " cd", 2, 0},
      {"across fields to an end offset", "ab,cd,efg,h", {0, 1, 0, 2, 1, 0}, false, "b,cd,ef", 1, 0},
      {"across fields to the end field's end", "ab,cd,efg,h", {1, 0, 0, 2, -1, 0}, false,
       "cd,efg", 2, 0},
      {"an end field beyond the record", "ab,cd", {1, 0, 0, 4, -1, 0}, false, "cd", 2, 0},
      {"a missing field", "ab,cd", {3, 0, 0, -1, -1, 0}, false, "", 0, 0},
      {"an enclosed separator", "x,\"b,1\",3", {2, 0, 0, -1, -1, 0}, true, "3", 3, 0},
      {"the enclosed field keeps its quotes", "x,\"b,1\",3", {1, 0, 0, -1, -1, 0}, true,
       "\"b,1\"", 2, 1},
      {"without the analysis the quote is data", "x,\"b,1\",3", {2, 0, 0, -1, -1, 0}, false,
       "1\"", 3, 0},
  };
  DelimitedFieldScanner scanner;
  scanner.define(1, kEncodingAscii, ",", 1, kBlanks, 2);
  scanner.addEnclosingCharacters("\"", "\"");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelimitedFieldSpan span;
    const int found = vh_find_delimited_field(&scanner, c.record.data(),
                                              static_cast<int32_t>(c.record.size()),
                                              c.position.data(), c.enclosure, &span);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(c.record.substr(static_cast<size_t>(span.start), static_cast<size_t>(span.length)),
              c.value);
    EXPECT_EQ(span.enclosed, c.enclosed);
    EXPECT_EQ(span.shortRecord, c.found == 0 ? 1 : 0);
  }
}

// A whole field of a one-byte separator's record, enclosures not looked at, is found by the
// separators alone: the same span and answer as the field scan that looks at enclosures gives
// records without enclosing characters.
TEST(DelimitedFieldFinder, WholeFieldsFoundByTheSeparatorAloneAsByTheFieldScan) {
  const std::vector<std::string> records = {"ab,cd,ef", "ab,,ef", "ab,cd,", ",", "", "ab",
                                            ",,,x", "ab,cd"};
  DelimitedFieldScanner scanner;
  scanner.define(1, kEncodingAscii, ",", 1, kBlanks, 2);
  scanner.addEnclosingCharacters("\"", "\"");
  for (const std::string& record : records) {
    for (int32_t field = 0; field < 5; ++field) {
      SCOPED_TRACE(record + " field " + std::to_string(field));
      const auto length = static_cast<int32_t>(record.size());
      // No end field, and the start field to its end.
      for (const int32_t end : {-1, field}) {
        const int32_t position[6] = {field, 0, 0, end, -1, 0};
        DelimitedFieldSpan separated;
        DelimitedFieldSpan scanned;
        const int a = vh_find_delimited_field(&scanner, record.data(), length, position, false,
                                              &separated);
        const int b = vh_find_delimited_field(&scanner, record.data(), length, position, true,
                                              &scanned);
        EXPECT_EQ(a, b);
        EXPECT_EQ(separated.found, scanned.found);
        EXPECT_EQ(separated.start, scanned.start);
        EXPECT_EQ(separated.length, scanned.length);
        EXPECT_EQ(separated.shortRecord, scanned.shortRecord);
        EXPECT_EQ(separated.enclosed, 0);
      }
    }
  }
}

TEST(DelimitedFieldFinder, BlankSeparatedFieldsTakeTheRunInFrontOfThem) {
  DelimitedFieldScanner scanner;
  scanner.define(0, kEncodingAscii, " ", 1, kBlanks, 2);
  const std::string record = "alpha  \tbeta gamma";
  const int32_t second[6] = {1, 0, 0, -1, -1, 0};
  DelimitedFieldSpan span;
  EXPECT_EQ(vh_find_delimited_field(&scanner, record.data(), static_cast<int32_t>(record.size()),
                                    second, false, &span),
            2);
  // The whole run of blanks leads the field, as in GNU sort's fields without -b.
  EXPECT_EQ(record.substr(static_cast<size_t>(span.start), static_cast<size_t>(span.length)),
            "  \tbeta");
}

}  // namespace

// A piece of an enclosed field is counted in the characters of its text: a doubled closing
// character is one, blanks are passed first under NOBLANK, and the piece keeps a doubled
// character whole.
TEST(DelimitedFieldFinder, PiecesOfAnEnclosedFieldCountTheTextsCharacters) {
  struct Piece {
    const char* name;
    std::string text;  // between the enclosing characters, as the record holds it
    std::vector<int32_t> position;
    std::string piece;
  };
  const std::vector<Piece> cases = {
      {"the first three characters", "abcde", {0, 0, 0, 0, 2, 0}, "abc"},
      {"from the second to the fourth", "abcde", {0, 1, 0, 0, 3, 0}, "bcd"},
      {"a doubled quote is one character", "a\"\"bcd", {0, 0, 0, 0, 2, 0}, "a\"\"b"},
      {"an offset past a doubled quote", "\"\"xyz", {0, 1, 0, 0, 1, 0}, "x"},
      {"from an offset to the text's end", "ab,cd", {0, 2, 0, -1, -1, 0}, ",cd"},
      {"an end beyond the text", "ab", {0, 0, 0, 0, 5, 0}, "ab"},
      {"an offset beyond the text", "ab", {0, 4, 0, 0, 5, 0}, ""},
      {"an empty text", "", {0, 0, 0, 0, 2, 0}, ""},
      {"NOBLANK passes the leading blanks", "  abc", {0, 1, 1, 0, 1, 1}, "b"},
  };
  for (const Piece& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* text = reinterpret_cast<const unsigned char*>(c.text.data());
    int32_t length = -1;
    const int32_t at = vh_enclosed_piece(text, static_cast<int32_t>(c.text.size()), '"',
                                         c.position.data(), &length);
    EXPECT_EQ(c.text.substr(static_cast<size_t>(at), static_cast<size_t>(length)), c.piece);
  }
}

// A span of several fields built as it compares: enclosed fields as their texts (a doubled
// quote once), the fields parted by the joiner (the task's first input's separator) whatever
// separates them in the record, the span's offsets as the record has them.
TEST(DelimitedFieldFinder, SpansOfSeveralFieldsAreBuiltFromTheirTexts) {
  struct Span {
    const char* name;
    const char* separator;
    const char* joiner;
    std::string record;
    std::vector<int32_t> position;
    std::string built;
  };
  const std::vector<Span> cases = {
      {"two enclosed fields", ",", ",", "\"a,b\",\"c\"\"d\",e", {0, 0, 0, 1, -1, 0}, "a,b,c\"d"},
      {"an enclosed field beside a plain one", ",", ",", "x,\"y,z\",w", {0, 0, 0, 1, -1, 0},
       "x,y,z"},
      {"an empty enclosed field", ",", ",", "\"\",b,c", {0, 0, 0, 1, -1, 0}, ",b"},
      {"three fields of a separator of two bytes", "::", ";", "a::\"b::c\"::d::e",
       {0, 0, 0, 2, -1, 0}, "a;b::c;d"},
      {"fields of another input's separator", ";", "::", "a;b;c", {0, 0, 0, 1, -1, 0},
       "a::b"},
      {"an end field beyond the record", ",", ",", "\"a\"", {0, 0, 0, 2, -1, 0}, "a"},
      {"a record without the first field", ",", ",", "a", {1, 0, 0, 2, -1, 0}, ""},
      {"an offset into the first field, an enclosed second", ",", ";", "abc,\"d,e\"",
       {0, 1, 0, 1, -1, 0}, "bc;d,e"},
  };
  for (const Span& c : cases) {
    SCOPED_TRACE(c.name);
    DelimitedFieldScanner scanner;
    scanner.define(1, kEncodingAscii, c.separator, static_cast<uint32_t>(std::strlen(c.separator)),
                   kBlanks, 2);
    scanner.addEnclosingCharacters("\"", "\"");
    const auto length = static_cast<int32_t>(c.record.size());
    const auto joined = static_cast<int32_t>(std::strlen(c.joiner));
    std::vector<unsigned char> out(static_cast<size_t>(vh_built_span_room(length, joined)));
    const int32_t n = vh_build_delimited_span(
        &scanner, c.position.data(), true, reinterpret_cast<const unsigned char*>(c.record.data()),
        length, c.joiner, joined, out.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n)),
              c.built);
  }
}

namespace {

// text in UTF-16LE (each character's byte, then 0) or UTF-32BE (three 0 bytes, then it).
std::string encoded(const std::string& text, int32_t width, bool little) {
  std::string out;
  for (const char c : text) {
    std::string unit(static_cast<size_t>(width), '\0');
    unit[little ? 0 : static_cast<size_t>(width - 1)] = c;
    out += unit;
  }
  return out;
}

}  // namespace

// A span of several fields of two- or four-byte characters is built as one of one-byte
// characters: each enclosed field's text without its enclosing characters, a doubled closing
// character once (a character of its encoding, not a byte), the fields parted by the joiner;
// fields parted by runs of blanks are parted by the joiner alone, the run left out.
TEST(DelimitedFieldFinder, WideSpansAndSpansOfBlankRunsAreBuiltFromTheirTexts) {
  struct Span {
    const char* name;
    int32_t kind;  // 1: the separator ","; 0: runs of blanks
    std::string record;
    std::vector<int32_t> position;  // offsets in characters
    std::string built;
  };
  const std::vector<Span> cases = {
      {"two enclosed fields", 1, "\"a,b\",\"c\"\"d\",e", {0, 0, 0, 1, -1, 0}, "a,b,c\"d"},
      {"an enclosed field beside a plain one", 1, "x,\"y,z\",w", {0, 0, 0, 1, -1, 0}, "x,y,z"},
      {"empty fields", 1, "\"\",,c", {0, 0, 0, 1, -1, 0}, ","},
      {"a quote opening the text", 1, "\"\"\"q\",r", {0, 0, 0, 1, -1, 0}, "\"q,r"},
      {"an offset into the first field", 1, "abc,\"d,e\"", {0, 1, 0, 1, -1, 0}, "bc,d,e"},
      {"an end field beyond the record", 1, "\"a\"", {0, 0, 0, 2, -1, 0}, "a"},
      {"fields parted by runs of blanks", 0, "ab  \tc d", {0, 0, 0, 2, -1, 0}, "ab,c,d"},
      {"leading blanks of the first field kept", 0, "  ab  c", {0, 0, 0, 1, -1, 0}, "  ab,c"},
  };
  for (const int32_t width : {1, 2, 4}) {
    for (const bool little : {true, false}) {
      const EncodingEnum encoding = width == 1 ? kEncodingAscii
                                    : width == 2
                                        ? (little ? kEncodingUtf16LE : kEncodingUtf16BE)
                                        : (little ? kEncodingUtf32LE : kEncodingUtf32BE);
      const std::string blanks = encoded(" \t", width, little);
      const std::string quote = encoded("\"", width, little);
      const std::string comma = encoded(",", width, little);
      for (const Span& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of width " + std::to_string(width) +
                     (little ? " little-endian" : " big-endian"));
        DelimitedFieldScanner scanner;
        const std::string separator = c.kind == 1 ? comma : encoded(" ", width, little);
        scanner.define(c.kind, encoding, separator.data(),
                       static_cast<uint32_t>(separator.size()), blanks.data(), 2);
        if (c.kind == 1) scanner.addEnclosingCharacters(quote.data(), quote.data());
        const std::string record = encoded(c.record, width, little);
        std::vector<int32_t> position = c.position;
        position[1] *= width;
        const auto length = static_cast<int32_t>(record.size());
        std::vector<unsigned char> out(
            static_cast<size_t>(vh_built_span_room(length, static_cast<int32_t>(comma.size()))));
        const int32_t n = vh_build_delimited_span(
            &scanner, position.data(), c.kind == 1,
            reinterpret_cast<const unsigned char*>(record.data()), length, comma.data(),
            static_cast<int32_t>(comma.size()), out.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n)),
                  encoded(c.built, width, little));
      }
    }
  }
}
