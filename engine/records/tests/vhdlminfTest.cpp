#include "engine/records/vhdlminf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/records/tests/RecordCutter.h"
#include "engine/records/vhfrchk.h"
#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "engine/execution/RunContext.h"

namespace TALVANE_UNITY_ID {

using Records = std::vector<std::string>;

class DelimitedDescriptors : public InvocationTest {
 protected:
  void TearDown() override {
    unsetenv("VARNHOLT_NO_TERMINATORS_IN_FIELD_DATA");
    InvocationTest::TearDown();
  }
};

// A stream input of line feeds (and carriage return as entry 3) with a descriptor.
struct StreamInput {
  TerminatorList list{};
  OverlongRecordCarry carry{};
  StreamInputFormat format{};
  std::string entries = std::string("\n\0\0\r", 4);
  RecLevelProcInfo info{};

  explicit StreamInput(DelimitedScanInfo* delimited) {
    list.entries = reinterpret_cast<const uint8_t*>(entries.data());
    list.count = 4;
    list.table['\n'] = 1;
    list.table['\r'] = 1;
    format.terminatorKind = 4;
    format.maxLength = 100;
    format.carry = &carry;
    format.alignment = 1;
    format.width = 1;
    format.terminators = &list;
    format.delimited = delimited;
    info.code = kLevelInputStream;
    info.format = &format;
  }
};

InputEntry enclosedCsvInput(SeparatorText* comma, TextListNode* quote) {
  *comma = SeparatorText{1, ",", 1, 8};
  *quote = TextListNode{};
  quote->text = "\"";
  quote->length = 1;
  quote->secondText = "\"";
  quote->encoding = 8;
  InputEntry input{};
  input.separatorMode = 1;
  input.fieldSeparator = comma;
  input.enclosingCharacters = quote;
  return input;
}

TEST_F(DelimitedDescriptors, TerminatorsInsideEnclosedValuesFollowTheSetting) {
  SeparatorText comma{};
  TextListNode quote{};
  const InputEntry input = enclosedCsvInput(&comma, &quote);
  const std::string text = "\"a\nb\",c\nd,e\n";
  struct Case {
    const char* setting;  // null: unset
    int32_t flag;
    Records records;
  };
  const Case cases[] = {
      {nullptr, 0, {"\"a\nb\",c", "d,e"}},
      {"1", 1, {"\"a", "b\",c", "d,e"}},
      {"0", 1, {"\"a", "b\",c", "d,e"}},  // any number
      {"yes", 0, {"\"a\nb\",c", "d,e"}},  // not a number: as unset
  };
  for (const Case& c : cases) {
    if (c.setting != nullptr) {
      setenv("VARNHOLT_NO_TERMINATORS_IN_FIELD_DATA", c.setting, 1);
    } else {
      unsetenv("VARNHOLT_NO_TERMINATORS_IN_FIELD_DATA");
    }
    DelimitedScanInfo* d = vhdlmini_input_descriptor(&input);
    EXPECT_EQ(d->noTerminatorsInFields, c.flag);
    EXPECT_EQ(d->enclosed, 1);
    EXPECT_EQ(d->delimiterTable[','], 1);
    StreamInput stream(d);
    for (size_t chunk : {size_t{64}, size_t{3}}) {
      CutResult cut = cutRecords(vhbrrfs, 2, &stream.format, text, chunk, Delivered::WithLength);
      EXPECT_EQ(cut.records, c.records) << (c.setting ? c.setting : "unset") << " " << chunk;
    }
  }
}

TEST_F(DelimitedDescriptors, BlankSeparatedAndShared) {
  // A blank-separated EBCDIC file: the blank and tab of EBCDIC (0x40, 0x05) are its whitespace.
  DelimiterOptions blank{kDelimiterBlank, " ", 1, 10, nullptr};
  DelimitedScanInfo* e = vhdlminf(1, &blank);
  EXPECT_EQ(e->blankSeparated, 1);
  EXPECT_EQ(e->delimiterTable[0x40], 1);
  EXPECT_EQ(e->delimiterTable[0x05], 1);
  EXPECT_EQ(e->delimiterTable[' '], 0);
  EXPECT_EQ(e->noTerminatorsInFields, 1);  // no enclosing pairs
  DelimitedScanInfo* u = vhdlminf(2, nullptr);
  EXPECT_EQ(u->delimitedFlag, 0);
  EXPECT_EQ(u->noTerminatorsInFields, 1);

  // Three inputs with equal options share one descriptor; a different one gets its own.
  SeparatorText comma{};
  TextListNode quote{};
  InputEntry a = enclosedCsvInput(&comma, &quote);
  InputEntry b = a;
  InputEntry c = a;
  a.next = &b;
  b.next = &c;
  StreamInput sa(nullptr), sb(nullptr), sc(nullptr);
  RecLevelProcInfo* infos[3] = {&sa.info, &sb.info, &sc.info};
  DelimitedScanInfo** shared = vhdlmini(&a, infos, 3);
  EXPECT_EQ(shared[0], shared[1]);
  EXPECT_EQ(shared[1], shared[2]);
  EXPECT_EQ(sc.format.delimited, shared[0]);
  SeparatorText semicolon{1, ";", 1, 8};
  c.fieldSeparator = &semicolon;
  DelimitedScanInfo** own = vhdlmini(&a, infos, 3);
  EXPECT_NE(own[0], own[1]);
  EXPECT_EQ(own[2]->firstByte, ';');
  RecLevelProcInfo bad{};
  bad.code = kLevelOutputFixed;
  RecLevelProcInfo* wrong[1] = {&bad};
  EXPECT_DEATH(vhdlmini(&a, wrong, 1), "VHDLMINI");
}

TEST_F(DelimitedDescriptors, OwnFieldArraysOnlyOneByteCharactersHoldPositions) {
  DelimitedScanInfo first{};
  DelimitedScanInfo second{};
  DelimitedScanInfo wide{};
  first.width = 1;
  second.width = 1;
  wide.width = 2;
  DelimitedScanInfo* array[3] = {&first, &wide, &second};
  vhdlmini_own_fields(array, 3, &first, &second, 12);
  EXPECT_EQ(first.maxFields, 12);
  EXPECT_EQ(second.maxFields, 12);
  EXPECT_EQ(wide.maxFields, 0);
  ASSERT_NE(first.fieldPositions, nullptr);
  EXPECT_NE(first.fieldPositions, second.fieldPositions);
  EXPECT_NE(first.fieldPositions, wide.fieldPositions);
  EXPECT_NE(second.fieldPositions, wide.fieldPositions);
}

// ---- repair of an incomplete last record ----------------------------------------------------

std::string repaired(RecLevelProcInfo* info, const std::string& data) {
  char* block = nullptr;
  int64_t length = 0;
  VHREPAIR(info, data.data(), static_cast<int64_t>(data.size()), &block, &length);
  return block == nullptr ? std::string("<none>") : std::string(block, static_cast<size_t>(length));
}

TEST_F(DelimitedDescriptors, RepairsTheLastStreamRecord) {
  SeparatorText comma{};
  TextListNode quote{};
  const InputEntry input = enclosedCsvInput(&comma, &quote);
  StreamInput stream(vhdlmini_input_descriptor(&input));
  struct Case {
    std::string data;
    std::string record;
  };
  const Case cases[] = {
      {"abc", "abc\n"},                  // a line feed, not CR LF
      {"ab\"c,d", "ab\"c,d\"\n"},        // an open value is closed first
      {"\"x\ny\",z", "\"x\ny\",z\n"},    // a line feed inside the value is data
      {"ab\r\ncd", "ab\r\n"},            // the first terminator, a pair, ends it
      {"", "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(repaired(&stream.info, c.data), c.record) << c.data;
  stream.format.alignment = 4;
  EXPECT_EQ(repaired(&stream.info, "abcd"), std::string("abcd\n\0\0\0", 8));

  StreamInput literal(nullptr);
  const std::string end = "<>";
  literal.format.terminatorKind = 5;
  literal.format.literal = reinterpret_cast<const uint8_t*>(end.data());
  literal.format.literalLength = 2;
  EXPECT_EQ(repaired(&literal.info, "xy<"), "xy<<>");
  EXPECT_EQ(repaired(&literal.info, "xy<>z"), "xy<>");
  literal.format.terminatorKind = 3;
  EXPECT_DEATH(repaired(&literal.info, "x"), "VHREPAIR");
}

// Characters of two or four bytes in either byte order.
std::string wide(const std::u32string& text, int32_t width, bool little) {
  std::string bytes;
  for (const char32_t c : text) {
    for (int32_t i = 0; i < width; ++i) {
      const int32_t shift = 8 * (little ? i : width - 1 - i);
      bytes.push_back(static_cast<char>((c >> shift) & 0xff));
    }
  }
  return bytes;
}

TEST_F(DelimitedDescriptors, RepairsTheLastStreamRecordInWideCharacters) {
  struct Encoding {
    const char* name;
    int32_t width;
    bool little;
  };
  const Encoding encodings[] = {
      {"UTF-16BE", 2, false}, {"UTF-16LE", 2, true}, {"UTF-32BE", 4, false}, {"UTF-32LE", 4, true}};
  struct Case {
    std::u32string data;
    std::u32string record;
  };
  // U+0D0A is the bytes CR LF in UTF-16BE and ends so in UTF-32BE; U+010A and U+0A00 hold a
  // line feed byte: none of them ends a record.
  const Case cases[] = {
      {U"abc", U"abc\n"},
      {U"ab\r\ncd", U"ab\r\n"},              // the first terminator, a pair, ends it
      {U"ab\ncd", U"ab\n"},
      {U"a\u0d0ab", U"a\u0d0ab\n"},
      {U"\u010a\u0a00", U"\u010a\u0a00\n"},
      {U"ab\r", U"ab\r\n"},                  // a carriage return last waits for its line feed
      {U"ab\"c,d", U"ab\"c,d\"\n"},          // an open value is closed first
      {U"\"x\ny\",z", U"\"x\ny\",z\n"},      // a line feed inside the value is data
      {U"", U"\n"},
  };
  for (const Encoding& e : encodings) {
    SCOPED_TRACE(e.name);
    const std::string entries = wide(U"\n\v\f\r\x1b", e.width, e.little);
    const std::string quotes = wide(U"\"\"", e.width, e.little);
    DelimitedScanInfo delimited{};
    delimited.width = e.width;
    delimited.enclosed = 1;
    delimited.pairs = reinterpret_cast<const uint8_t*>(quotes.data());
    delimited.pairCount = 1;
    StreamInput stream(&delimited);
    stream.list.entries = reinterpret_cast<const uint8_t*>(entries.data());
    stream.list.count = 5;
    stream.format.width = e.width;
    for (const Case& c : cases) {
      EXPECT_EQ(repaired(&stream.info, wide(c.data, e.width, e.little)),
                wide(c.record, e.width, e.little))
          << c.data.size();
    }
    // A string terminator of wide characters, already at the end, is written once.
    const std::string end = wide(U"<>", e.width, e.little);
    StreamInput literal(nullptr);
    literal.format.width = e.width;
    literal.format.terminatorKind = 5;
    literal.format.literal = reinterpret_cast<const uint8_t*>(end.data());
    literal.format.literalLength = static_cast<int32_t>(end.size());
    EXPECT_EQ(repaired(&literal.info, wide(U"xy<>", e.width, e.little)),
              wide(U"xy<>", e.width, e.little));
    EXPECT_EQ(repaired(&literal.info, wide(U"xy<", e.width, e.little)),
              wide(U"xy<<>", e.width, e.little));
  }
}

TEST_F(DelimitedDescriptors, RepairsFixedAndVariableRecords) {
  FixedInputFormat fixed{};
  fixed.recordLength = 10;
  fixed.alignment = 1;
  RecLevelProcInfo f{};
  f.code = kLevelInputFixed;
  f.format = &fixed;
  EXPECT_EQ(repaired(&f, "abc"), std::string("abc\0\0\0\0\0\0\0", 10));

  VariableInputFormat variable{};
  variable.headerSize = 2;
  variable.alignment = 1;
  RecLevelProcInfo v{};
  v.code = kLevelInputVariable;
  v.format = &variable;
  // The header says 100, 40 data bytes are left: a 40-byte record.
  const std::string data40(40, 'd');
  EXPECT_EQ(repaired(&v, std::string("\x00\x64", 2) + data40), std::string("\x00\x28", 2) + data40);
  EXPECT_EQ(repaired(&v, std::string("\x00\x05", 2)), "<none>");  // nothing behind the header
  EXPECT_EQ(repaired(&v, std::string("\x00\x02", 2) + "abcd"), std::string("\x00\x02", 2) + "ab");

  variable.microFocus = 1;
  EXPECT_EQ(repaired(&v, std::string("\x40\x09", 2) + "ab"),
            std::string("\x40\x02", 2) + std::string("ab\0\0", 4));  // short records padded to 4
  EXPECT_EQ(raisedMessageNumber([&] { repaired(&v, std::string("\x00\x09", 2) + "ab"); }), 566);

  variable.microFocus = 0;
  variable.headerSize = 4;
  variable.nativeLengthWord = 1;
  int32_t stated = 9;
  std::string native(reinterpret_cast<const char*>(&stated), 4);
  int32_t three = 3;
  const std::string word(reinterpret_cast<const char*>(&three), 4);
  EXPECT_EQ(repaired(&v, native + "xyz"), word + "xyz" + word);
}

// Each descriptor carries the file's field scanner, kept by the run's object collector: the
// delimiter and the blank and tab in the file's encoding, and the enclosing pairs; an undelimited
// descriptor has a scanner without separators.
TEST_F(DelimitedDescriptors, TheScannerCarriesTheDelimiterBlanksAndEnclosingPairs) {
  vhpiini();
  SeparatorText comma{};
  TextListNode quote{};
  InputEntry csv = enclosedCsvInput(&comma, &quote);
  const DelimitedFieldScanner* scanner = vhdlmini_input_descriptor(&csv)->scanner;
  ASSERT_NE(scanner, nullptr);
  EXPECT_TRUE(scanner->defined());
  EXPECT_EQ(scanner->separatorKind(), 1);
  EXPECT_EQ(scanner->getSeparator(), ",");
  EXPECT_EQ(scanner->blank(), " ");
  EXPECT_EQ(scanner->tab(), "\t");
  ASSERT_EQ(scanner->enclosingPairs().size(), 1u);
  EXPECT_EQ(scanner->enclosingPairs()[0].first, "\"");
  EXPECT_EQ(scanner->enclosingPairs()[0].second, "\"");

  // A blank-separated EBCDIC file (CP37, encoding 10): its blank 0x40 separates, tab is 0x05.
  DelimiterOptions ebcdic{kDelimiterBlank, " ", 1, 10, nullptr};
  const DelimitedFieldScanner* blanks = vhdlminf(1, &ebcdic)->scanner;
  ASSERT_NE(blanks, nullptr);
  EXPECT_EQ(blanks->separatorKind(), 0);
  EXPECT_EQ(blanks->getSeparator(), "\x40");
  EXPECT_EQ(blanks->tab(), "\x05");
  EXPECT_TRUE(blanks->enclosingPairs().empty());

  const DelimitedFieldScanner* none = vhdlminf(2, nullptr)->scanner;
  EXPECT_TRUE(none != nullptr && !none->defined());
  vhpiini_term();  // the run's collector takes the scanners with it
}

// The whitespace of a file's encoding: blank and tab in EBCDIC for a code page, the character
// table for ASCII; an id no encoding has is refused with message 2306.
TEST_F(DelimitedDescriptors, WhitespaceFollowsTheEncodingAndUnknownIdsAreRefused) {
  const uint8_t* ebcdic = vhdlminf_whitespace_table(11);
  EXPECT_EQ(ebcdic[0x40], 1);
  EXPECT_EQ(ebcdic[0x05], 1);
  EXPECT_EQ(ebcdic[' '], 0);
  for (int id : {21, -3}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(raisedMessageNumber([&] { vhdlminf_whitespace_table(id); }), 2306);
  }
}

}  // namespace TALVANE_UNITY_ID
