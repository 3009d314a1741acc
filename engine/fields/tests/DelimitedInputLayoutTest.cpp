// Locating the delimited fields of a record by the five rules, and cutting ranges of them.
#include "engine/fields/DelimitedInputLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/records/vhrecproc.h"

namespace TALVANE_UNITY_ID {

// A delimited-record descriptor: a separator (empty: none), blank-separated or with '"' as the
// enclosing pair.
DelimitedScanInfo scanInfo(const std::string& separator, bool blankSeparated, bool quotes) {
  // The descriptor holds a bare pointer to the separator's bytes, so the string has to outlive the
  // call. Tables below keep many descriptors alive at once. In a vector, growth would move the
  // strings, and a short string's bytes, stored inside the string object itself, would move with
  // them and leave earlier descriptors dangling.
  static std::deque<std::string> kept;  // elements never move
  kept.push_back(separator);
  // Zero initialisation matters for the two tables indexed by byte value: every character but the
  // quote set below stays neither an opening nor a closing one.
  DelimitedScanInfo info{};
  // Points into the kept copy, not into the parameter, which may be a temporary. An empty
  // separator is told by its length of 0.
  info.separator = reinterpret_cast<const uint8_t*>(kept.back().data());
  info.separatorLength = static_cast<int32_t>(separator.size());
  info.blank[0] = ' ';
  info.tab[0] = '\t';
  info.width = 1;
  info.blankSeparated = blankSeparated ? 1 : 0;
  if (quotes) {
    info.enclosed = 1;
    // The byte itself is the index, cast to unsigned so that it cannot be negative. closing gives,
    // for an opening character, the one that ends the enclosure, here the same quote.
    info.opens[static_cast<uint8_t>('"')] = 1;
    info.closing[static_cast<uint8_t>('"')] = '"';
  }
  return info;
}

// locate() leaves its results in layout_ and record_, so a test can go on to check the rule, the
// enclosure of single fields or ranges cut from them.
class DelimitedInputLayoutTest : public DefinitionsTest {
 protected:
  // Locates count fields of the record; each field as "offset:text", absent fields as "-1". The
  // layout reads the descriptor's tables while it is used: info must outlive it.
  std::vector<std::string> locate(const DelimitedScanInfo& info, const std::string& record,
                                  int32_t count, int32_t start = 0) {
    // Cases with different descriptors share this member, so each call starts from a zeroed
    // layout. The descriptor, the room for count fields and the start offset are all set before
    // the record is scanned.
    layout_ = DelimitedInputLayout{};
    delimitedinputlayout_init(&layout_, &info);
    delimitedinputlayout_reserve(&layout_, count);
    layout_.startOffset = start;
    record_ = record;
    delimitedinputlayout_locate(&layout_, reinterpret_cast<const uint8_t*>(record_.data()),
                                static_cast<int32_t>(record_.size()));
    std::vector<std::string> fields;
    for (int32_t i = 0; i < count; ++i) {
      const LocatedField& f = layout_.fields[i];
      // A negative offset means an absent field, while an empty one has a real offset: the third
      // field of "a,b," comes out as "4:", the fourth as "-1".
      fields.push_back(f.offset < 0 ? "-1"
                                    : std::to_string(f.offset) + ":" +
                                          record_.substr(static_cast<size_t>(f.offset),
                                                         static_cast<size_t>(f.length)));
    }
    return fields;
  }

  // Located fields are offsets, meaningful only against the bytes in record_, so the two members
  // are replaced together.
  DelimitedInputLayout layout_{};
  std::string record_;
};

TEST_F(DelimitedInputLayoutTest, EachRuleLocatesTheFieldsOfARecord) {
  struct Case {
    const char* name;
    DelimitedScanInfo info;
    std::string record;
    // Its length is also the number of fields asked for, so a closing "-1" checks that nothing is
    // found past the last real field.
    std::vector<std::string> fields;
    DelimitedLocatingRule rule;
  };
  // With blank runs no byte is dropped: in "x  y" the second field starts at offset 1 and keeps
  // both blanks. Other separators are skipped: "ab::c::::d" has separators at 2, 5 and 7, so the
  // third field is empty at 7 and the fourth starts at 9.
  const std::vector<Case> cases = {
      {"ending with the separator: a third field, empty", scanInfo(",", false, false), "a,b,",
       {"0:a", "2:b", "4:", "-1"}, kLocateSingleSeparator},
      {"empty fields in between", scanInfo(",", false, false), ",x,,", {"0:", "1:x", "3:", "4:"},
       kLocateSingleSeparator},
      {"blank runs lead the field after them", scanInfo(" ", true, false), "x  y",
       {"0:x", "1:  y", "-1"}, kLocateBlankRuns},
      {"blank runs with a tab and leading blanks", scanInfo(" ", true, false), " a\t b ",
       {"0: a", "2:\t b", "5: ", "-1"}, kLocateBlankRuns},
      {"a two-byte separator", scanInfo("::", false, false), "ab::c::::d",
       {"0:ab", "4:c", "7:", "9:d", "-1"}, kLocateSeveralByteSeparator},
      {"a two-byte separator's half is data", scanInfo("::", false, false), "a:b::c",
       {"0:a:b", "5:c", "-1"}, kLocateSeveralByteSeparator},
      {"no separator: the whole record", scanInfo("", false, false), "abc", {"0:abc", "-1"},
       kLocateWholeRecord},
      {"a separator inside quotes is data", scanInfo(",", false, true), "\"a,b\",c,",
       {"0:\"a,b\"", "6:c", "8:", "-1"}, kLocateEnclosed},
      {"a doubled quote stays inside", scanInfo(",", false, true), "\"x\"\"y\",z",
       {"0:\"x\"\"y\"", "7:z"}, kLocateEnclosed},
      {"blanks before the opening quote", scanInfo(",", false, true), "  \"a\" ,b",
       {"0:  \"a\" ", "7:b"}, kLocateEnclosed},
      {"the record ends inside quotes", scanInfo(",", false, true), "a,\"b,c",
       {"0:a", "2:\"b,c", "-1"}, kLocateEnclosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(locate(c.info, c.record, static_cast<int32_t>(c.fields.size())), c.fields);
    EXPECT_EQ(delimitedinputlayout_rule(&layout_), c.rule);
  }
}

TEST_F(DelimitedInputLayoutTest, EnclosureOfAFieldIsDescribed) {
  const DelimitedScanInfo quotes = scanInfo(",", false, true);
  locate(quotes, "\"x\"\"y\",\"open", 2);
  const LocatedField& closed = layout_.fields[0];
  EXPECT_EQ(closed.enclosed, 1);
  EXPECT_EQ(closed.stillOpen, 0);
  EXPECT_EQ(closed.doubledClosings, 1);  // three closing characters counted, halved
  EXPECT_EQ(closed.openingOffset, 0);
  EXPECT_EQ(closed.closingOffset, 5);
  EXPECT_EQ(*closed.closing, '"');
  // This field starts at byte 7 of the record and is 5 bytes long, so the 5 expected below shows
  // that closing offsets count from the field's start, not the record's.
  const LocatedField& open = layout_.fields[1];
  EXPECT_EQ(open.enclosed, 1);
  EXPECT_EQ(open.stillOpen, 1);
  EXPECT_EQ(open.closingOffset, 5);  // the field's end
}

// A record shorter than the start offset has none of its fields, under every rule.
TEST_F(DelimitedInputLayoutTest, ARecordShorterThanTheStartOffsetHasNoFields) {
  // One descriptor for each of the five locating rules; the record has 3 bytes and the start
  // offset is 5.
  const DelimitedScanInfo infos[] = {scanInfo("", false, false), scanInfo(" ", true, false),
                                     scanInfo(",", false, false), scanInfo(",", false, true),
                                     scanInfo("::", false, false)};
  for (const DelimitedScanInfo& info : infos) {
    EXPECT_EQ(locate(info, "a,b", 3, 5), (std::vector<std::string>{"-1", "-1", "-1"}));
  }
}

TEST_F(DelimitedInputLayoutTest, RangesAreCutFromTheLocatedFields) {
  struct Case {
    const char* name;
    std::string record;
    // The last position is inclusive: {1, 1, 0, 2, 2, 0} on "abcd,efgh,ijklm" takes "fgh", the
    // separator and "ijk". With the third number set, blanks are skipped before the first position
    // is counted, so position 1 in "  cd" is 'd'.
    DelimitedRangeReference range;
    std::string value;
    int32_t count;
    // Set only where the range's first field is absent. Fields 0 to 3 of "ab,cd" lack just their
    // tail, so missing stays 0 and the returned count is 3.
    int32_t missing;
  };
  // Field indexes 0-based, positions 0-based; -1: to the end of the field or of the record.
  const std::vector<Case> cases = {
      {"one field", "ab,cd,ef", {1, 0, 0, 1, -1, 0}, "cd", 1, 0},
      {"field 2 from its second byte to field 3's third", "abcd,efgh,ijklm", {1, 1, 0, 2, 2, 0},
       "fgh,ijk", 1, 0},
      {"to the end of the record", "ab,cd,ef", {1, 1, 0, -1, -1, 0}, "d,ef", 1, 0},
      {"skipping blanks", "ab,  cd,e", {1, 1, 1, 1, -1, 0}, "d", 1, 0},
      {"a position past the field", "ab,cd,e", {1, 5, 0, 1, -1, 0}, "", 1, 0},
      {"absent fields at the end of the range", "ab,cd", {0, 0, 0, 3, -1, 0}, "ab,cd", 3, 0},
      {"an absent first field", "ab", {2, 0, 0, 2, -1, 0}, "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    locate(scanInfo(",", false, false), c.record, 4);
    const uint8_t* value = nullptr;
    // Not a valid length, so an expected empty value passes only if the call really stored 0.
    int32_t length = -1;
    DelimitedRangeInfo info{};
    EXPECT_EQ(delimitedrange_locate(&c.range, &layout_,
                                    reinterpret_cast<const uint8_t*>(record_.data()),
                                    static_cast<int32_t>(record_.size()), &value, &length, &info),
              c.count);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), static_cast<size_t>(length)),
              c.value);
    EXPECT_EQ(info.missing, c.missing);
  }
}

TEST_F(DelimitedInputLayoutTest, EnclosedRangesKeepOrUndoTheirEnclosure) {
  struct Case {
    const char* name;
    std::string record;
    // Positions count the content without its quotes, a doubled quote as one character. The
    // content of "a""bcd" is a"bcd, so positions 1 to 2 give "b as plain text, while position 1 to
    // the field's end is enclosed again as """bcd", its inner quote doubled.
    DelimitedRangeReference range;
    std::string value;
    // 1 where the value still carries its enclosing quotes. Spans of several fields expect 0,
    // since their quotes are removed and a quote left in the value is data.
    int32_t enclosed;
  };
  const std::vector<Case> cases = {
      {"a whole enclosed field", "x,\"a,\"\"b\",y", {1, 0, 0, 1, -1, 0}, "\"a,\"\"b\"", 1},
      {"a field the record ends inside gets its closing quote", "x,\"ab", {1, 0, 0, 1, -1, 0},
       "\"ab\"", 1},
      {"a piece with an end position: plain text", "\"a\"\"bcd\",y", {0, 1, 0, 0, 2, 0}, "\"b",
       0},
      {"a piece to the field's end: enclosed again", "\"a\"\"bcd\",y", {0, 1, 0, 0, -1, 0},
       "\"\"\"bcd\"", 1},
      {"a plain field", "x,abc", {1, 0, 0, 1, -1, 0}, "abc", 0},
      // A span of several fields: each field without its quotes, joined by the separators.
      {"a span of enclosed fields, each reduced", "x,\"a,\"\"b\",\"c\",y", {1, 0, 0, 2, -1, 0},
       "a,\"b,c", 0},
      {"a span of plain and enclosed fields", "x,\"a\",\"\"", {0, 0, 0, 2, -1, 0}, "x,a,", 0},
      {"a span ending in an empty field", "\"a\",", {0, 0, 0, 1, -1, 0}, "a,", 0},
      {"a span ending inside quotes", "a,\"b,c", {0, 0, 0, 1, -1, 0}, "a,b,c", 0},
      {"a span without enclosed fields stays in the record", "a,b,c", {0, 0, 0, 1, -1, 0}, "a,b",
       0},
  };
  const DelimitedScanInfo quotes = scanInfo(",", false, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    locate(quotes, c.record, 3);
    // Room for values that are no contiguous piece of the record, such as "ab given the closing
    // quote the record lacks. It starts empty for each case.
    DelimitedRangeBuffer buffer{};
    const uint8_t* value = nullptr;
    int32_t length = -1;
    DelimitedRangeInfo info{};
    delimitedrange_extract(&c.range, &layout_, reinterpret_cast<const uint8_t*>(record_.data()),
                           static_cast<int32_t>(record_.size()), &buffer, &value, &length,
                           &info);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), static_cast<size_t>(length)),
              c.value);
    EXPECT_EQ(info.enclosed, c.enclosed);
    // Freed only after the comparisons, because value may point into this buffer. A null pointer
    // means there is nothing to free.
    if (buffer.bytes != nullptr) {
      void* bytes = buffer.bytes;
      vhfrmef(&bytes);
    }
  }
}

}  // namespace TALVANE_UNITY_ID
