/*
 * Runs the cutting procedures for fixed, stream, variable and spanned records over small inputs
 * built in memory and compares what they deliver with hand-worked results. A test fills a format
 * structure, then has cutRecords feed the input to a procedure in buffers of a given size;
 * repeating this with smaller sizes makes records, headers and terminators fall across buffer
 * ends. The results are the records, the counters, the messages and the bytes left unconsumed.
 * Formats hold plain pointers to carry, descriptor and scan structures owned by the test, so these
 * must outlive the run. Where record positions matter, the procedure is called directly with its
 * own arrays.
 */
#include "engine/records/vhrecproc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/records/tests/RecordCutter.h"

namespace TALVANE_UNITY_ID {

using Records = std::vector<std::string>;

class RecordProcedures : public CheckMessagesTest {};

// Puts the high byte first and keeps only the low 16 bits, so 0xffff gives the two bytes FF FF
// that a signed 16-bit reader takes as -1. The result is a std::string that may hold NUL bytes,
// which is why inputs are joined with + and not written as one C literal.
std::string be16(int value) {
  return std::string{static_cast<char>((value >> 8) & 0xff), static_cast<char>(value & 0xff)};
}

// ---- fixed records --------------------------------------------------------------------------

FixedInputFormat fixedFormat(int32_t length, int32_t blockSize, int32_t alignment = 1) {
  FixedInputFormat format{};
  format.recordLength = length;
  format.blockSize = blockSize;
  // Derived from the block size so that the two cannot disagree: a size of 0 means unblocked.
  format.unblocked = blockSize == 0 ? 1 : 0;
  format.alignment = alignment;
  return format;
}

// A block of 4096 bytes holds 40 records of 100 bytes and a tail of 96. The tail has to be passed
// over at the end of each block, or the next record would start with '#'.
TEST_F(RecordProcedures, BlockedFixedRecordsNeverDeliverBlockTails) {
  std::string input;
  Records expected;
  for (int block = 0; block < 2; ++block) {
    for (int i = 0; i < 40; ++i) {
      std::string rec = "r" + std::to_string(block * 40 + i);
      rec.resize(100, '.');
      input += rec;
      expected.push_back(rec);
    }
    input += std::string(96, '#');
  }
  // The first size takes both blocks in one buffer; 1000 and 333 let block tails fall across
  // buffers, and 333 also splits records. The format is built anew for each pass because a
  // procedure can change it, as the skip test below shows with recordsToSkip.
  for (size_t chunk : {size_t{8192}, size_t{1000}, size_t{333}}) {
    FixedInputFormat format = fixedFormat(100, 4096);
    CutResult cut = cutRecords(vhbrrff, 1, &format, input, chunk, Delivered::Fixed, 100);
    EXPECT_EQ(cut.records, expected) << chunk;
    EXPECT_EQ(cut.counters.recordsRead, 80.0);
    // 80 records of 100 bytes: the two tails, 192 bytes together, are not counted as read.
    EXPECT_EQ(cut.counters.bytesRead, 8000.0);
  }
}

TEST_F(RecordProcedures, UnblockedFixedRecordsStepByTheAlignedStride) {
  FixedInputFormat format = fixedFormat(7, 0, 4);
  std::string input;
  // Length 7 rounded up to alignment 4 gives a stride of 8, so one filler byte follows each
  // record. It is stepped over and never delivered.
  for (int i = 0; i < 5; ++i) input += std::string(7, static_cast<char>('a' + i)) + "_";
  input += "tail";  // fewer bytes than a record: left unconsumed
  CutResult cut = cutRecords(vhbrrff, 1, &format, input, 9, Delivered::Fixed, 7);
  EXPECT_EQ(cut.records, (Records{"aaaaaaa", "bbbbbbb", "ccccccc", "ddddddd", "eeeeeee"}));
  EXPECT_EQ(cut.left, "tail");
}

TEST_F(RecordProcedures, SkippedRecordsSpanBuffersAndMoveNoCounter) {
  FixedInputFormat format = fixedFormat(3, 0);
  // Buffers of 6 bytes hold two records each, so the five skipped ones use up two buffers and half
  // of the third, where delivery starts with "fff". The number still to skip is counted down in
  // the format itself, which is how it lasts from one call to the next and ends at 0.
  format.recordsToSkip = 5;
  CutResult cut = cutRecords(vhbrrff, 1, &format, "aaabbbcccdddeeefffggg", 6, Delivered::Fixed, 3,
                             0, 2);
  EXPECT_EQ(cut.records, (Records{"fff", "ggg"}));
  EXPECT_EQ(cut.counters.recordsRead, 2.0);
  EXPECT_EQ(format.recordsToSkip, 0);
}

TEST_F(RecordProcedures, FixedRecordPositionsAndPrefixes) {
  InputCounters counters{};
  // The procedure is called without cutRecords here, so the test supplies what it needs: counters,
  // format, and arrays with room for three records.
  RecLevelProcInfo info{1, nullptr, &counters, nullptr, nullptr, 0, nullptr, nullptr};
  FixedInputFormat format = fixedFormat(300, 0);
  info.format = &format;
  std::string input(900, 'x');
  char* pointers[3];
  RecordPositionEntry positions[3];
  char* cursor = input.data();
  // Set to the room in the arrays before the call and read afterwards as the number of records
  // delivered.
  int32_t count = 3;
  // The offset passed in counts from 1, so 500 is the 499 of the sum below, while the offsets
  // handed back count from 0. Units are 512 bytes long.
  FilePosition position{4, 500};
  vhbrrff(&position, &info, nullptr, nullptr, 900, pointers, nullptr, positions, &cursor, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(positions[1].unit, 5u);  // 499 + 300 = 799: unit 5, offset 287
  EXPECT_EQ(positions[1].offset, 287);
  // 499 + 600 = 1099, which is two whole units of 512 and 75 bytes more: unit 4 + 2, offset 75.
  EXPECT_EQ(positions[2].unit, 6u);
  EXPECT_EQ(positions[2].offset, 75);
}

// ---- stream records -------------------------------------------------------------------------

struct StreamSetup {
  // The format points into the other members, and the terminator list and literal into the
  // characters of entries. A StreamSetup must therefore stay where it was built: a copy would
  // still point into the first object.
  TerminatorList list{};
  OverlongRecordCarry carry{};
  DelimitedScanInfo delimited{};
  StreamInputFormat format{};
  std::string entries;

  // Kind 4 with the given terminator characters.
  StreamSetup(const std::string& terminators, int32_t maximum, int32_t minimum = 0) {
    entries = terminators;
    list.entries = reinterpret_cast<const uint8_t*>(entries.data());
    list.count = static_cast<int32_t>(entries.size());
    // The loop variable is unsigned so that a character above 127 does not become a negative index
    // into the table.
    for (unsigned char c : entries) list.table[c] = 1;
    format.terminatorKind = 4;
    format.maxLength = maximum;
    format.minLength = minimum;
    // The constructor leaves format.delimited null; tests with enclosed fields set it themselves.
    format.carry = &carry;
    format.alignment = 1;
    format.width = 1;
    format.terminators = &list;
  }
  void literal(const std::string& text) {
    // Assigning may move the characters, so the pointer for the literal is taken only after this
    // step.
    entries = text;
    format.terminatorKind = 5;
    format.literal = reinterpret_cast<const uint8_t*>(entries.data());
    format.literalLength = static_cast<int32_t>(entries.size());
  }
};

TEST_F(RecordProcedures, StreamRecordsByTheirTerminators) {
  struct Case {
    const char* what;
    std::string input;
    int32_t maximum;
    int32_t minimum;
    Records records;
    std::vector<int> messages;
    std::string left;
  };
  // The message lists hold 39 for a record cut to the maximum and 194 for one dropped as too
  // short. With a maximum of 8, "123456789" comes out as "12345678" and its ninth character does
  // not start a new record. The NUL case gives its length of 5, since a string built from the bare
  // literal would end at the first NUL.
  const Case cases[] = {
      {"exactly the maximum", "12345678\n", 8, 0, {"12345678"}, {}, ""},
      {"one longer", "123456789\nab\n", 8, 0, {"12345678", "ab"}, {39}, ""},
      {"leading NULs skipped", std::string("\0\0ab\n", 5), 8, 0, {"ab"}, {}, ""},
      {"short discarded", "ab\nabcd\n", 8, 3, {"abcd"}, {194}, ""},
      {"empty lines", "\n\nx\n", 8, 0, {"", "", "x"}, {}, ""},
      {"no last terminator", "ab\nxyz", 8, 0, {"ab"}, {}, "xyz"},
  };
  for (const Case& c : cases) {
    // With 3 bytes to a buffer, "12345678" is spread over three of them and must come out just as
    // it does from a single buffer. Both passes expect the same messages, so none may carry over
    // from the pass before.
    for (size_t chunk : {size_t{64}, size_t{3}}) {
      StreamSetup setup("\n", c.maximum, c.minimum);
      CutResult cut = cutRecords(vhbrrfs, 2, &setup.format, c.input, chunk, Delivered::WithLength);
      EXPECT_EQ(cut.records, c.records) << c.what << " " << chunk;
      EXPECT_EQ(cut.left, c.left) << c.what;
      EXPECT_EQ(messages(), c.messages) << c.what;
    }
  }
}

TEST_F(RecordProcedures, CarriageReturnLineFeedIsOneTerminator) {
  // Entry 3 followed by entry 0 is a two-character terminator; a lone entry 3 at the end of a
  // buffer waits for the next byte.
  const std::string terminators = std::string("\n") + '\f' + '\v' + '\r';
  // In buffers of one byte each CR is the last byte of its buffer. Ending the record there would
  // make the LF that follows deliver an extra empty record; the CR after "ef" shows that a CR
  // without LF still ends a record.
  for (size_t chunk : {size_t{64}, size_t{3}, size_t{1}}) {
    StreamSetup setup(terminators, 20);
    CutResult cut = cutRecords(vhbrrfs, 2, &setup.format, "ab\r\ncd\nef\rgh\r\n", chunk,
                               Delivered::WithLength);
    EXPECT_EQ(cut.records, (Records{"ab", "cd", "ef", "gh"})) << chunk;
  }
}

// UTF-16 text in either byte order: code units to bytes.
std::string utf16(const std::vector<int>& units, bool bigEndian) {
  std::string out;
  for (int u : units) {
    const char high = static_cast<char>((u >> 8) & 0xff);
    const char low = static_cast<char>(u & 0xff);
    // Braces matter here: they build a string of exactly two bytes, even when one of them is NUL.
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST_F(RecordProcedures, WideRecordsEndOnlyAtWholeLineFeedCharacters) {
  // U+010A holds the byte 0x0A and U+0100 a zero byte: neither ends or starts a record; a
  // leading NUL character is passed over whole.
  const std::vector<int> text = {'b', 0x010A, 'b', '\n', 0, 0x0100, 'x', '\n', 0x010A, '\n'};
  for (bool bigEndian : {false, true}) {
    for (size_t chunk : {size_t{64}, size_t{3}, size_t{1}}) {
      StreamSetup setup("", 20);
      // Replacing entries may move its storage, so list.entries has to be set again on the next
      // line. The constructor was given no terminators, and its byte table stays empty.
      setup.entries = utf16({'\n', '\f', '\v', '\r'}, bigEndian);
      setup.list.entries = reinterpret_cast<const uint8_t*>(setup.entries.data());
      // The count is in characters, not bytes, and admits only the line feed, though four
      // characters are stored.
      setup.list.count = 1;
      setup.format.width = 2;
      CutResult cut = cutRecords(vhbrrfs, 2, &setup.format, utf16(text, bigEndian), chunk,
                                 Delivered::WithLength);
      EXPECT_EQ(cut.records, (Records{utf16({'b', 0x010A, 'b'}, bigEndian),
                                      utf16({0x0100, 'x'}, bigEndian), utf16({0x010A}, bigEndian)}))
          << bigEndian << " " << chunk;
      EXPECT_EQ(cut.left, "");
    }
  }
}

// Lines of one terminator byte are cut in stretches of the buffer: lines of every length around
// the stretch's size, several in one stretch and one across several, the buffer's last bytes
// shorter than a stretch; NUL-led, overlong and short lines among them go by the general road,
// and the fast road takes over again at the next call.
TEST_F(RecordProcedures, LinesOfOneTerminatorByteAcrossStretchesOfTheBuffer) {
  std::string input;
  std::vector<std::string> lines;
  uint32_t seed = 7;
  for (int i = 0; i < 400; ++i) {
    // A fixed seed gives the same lengths on each run, and unsigned arithmetic wraps by
    // definition, so a failure can be repeated.
    seed = seed * 1103515245u + 12345u;
    // Every 50th line is longer than the maximum.
    const int length = static_cast<int>(i % 50 == 0 ? 121 + (seed >> 16) % 20 : (seed >> 16) % 70);
    std::string line(static_cast<size_t>(length), static_cast<char>('a' + i % 26));
    if (i % 97 == 5) line.insert(0, 3, '\0');
    lines.push_back(line);
    input += line + "\n";
  }
  const int32_t maximum = 120;
  const int32_t minimum = 2;
  Records expected;
  std::vector<int> expectedMessages;
  double bytes = 0;
  int32_t longest = 0;
  // Works out the expected result in plain steps: strip leading NULs, count, cut, then discard.
  // The loop takes each line by value, since lines is still needed for its size.
  for (std::string line : lines) {
    const size_t text = line.find_first_not_of('\0');
    line.erase(0, text == std::string::npos ? line.size() : text);
    // Counted after the NULs are gone but before the line is cut or discarded. An overlong line
    // adds its full length, a line too short adds its bytes too, and terminators add nothing.
    bytes += static_cast<double>(line.size());
    longest = std::max(longest, static_cast<int32_t>(line.size()));
    if (static_cast<int32_t>(line.size()) > maximum) {
      expectedMessages.push_back(39);
      line.resize(maximum);
    }
    if (static_cast<int32_t>(line.size()) < minimum) {
      expectedMessages.push_back(194);
      continue;
    }
    expected.push_back(line);
  }
  ASSERT_FALSE(expectedMessages.empty());
  // The largest size takes the whole input in one buffer; 64 and 63 are shorter than the overlong
  // lines, which then cross several buffers.
  for (size_t chunk : {size_t{100000}, size_t{4096}, size_t{200}, size_t{64}, size_t{63}}) {
    // The input has 400 lines, so 1000 is more than enough and 7 is far too few for one call.
    // Neither value may change the result.
    for (int32_t room : {1000, 7}) {
      StreamSetup setup("\n", maximum, minimum);
      CutResult cut = cutRecords(vhbrrfs, 2, &setup.format, input, chunk, Delivered::WithLength,
                                 0, 0, room);
      EXPECT_EQ(cut.records, expected) << chunk << " " << room;
      EXPECT_EQ(cut.left, "");
      EXPECT_EQ(messages(), expectedMessages) << chunk << " " << room;
      // Lines that were discarded as too short still count as read, so the figure is all 400 lines
      // and not the size of expected.
      EXPECT_EQ(cut.counters.recordsRead, static_cast<double>(lines.size()));
      EXPECT_EQ(cut.counters.bytesRead, bytes);
      EXPECT_EQ(cut.counters.longestRead, longest);
      EXPECT_EQ(cut.counters.longestDelivered, maximum);
    }
  }
  // The positions of lines cut in one call: unit and offset of each line's first byte.
  StreamSetup setup("\n", 1000);
  InputCounters counters{};
  RecLevelProcInfo info{};
  info.code = 2;
  info.format = &setup.format;
  info.counters = &counters;
  RecordInstance record{};
  record.sourceName = "input";
  record.sourceNameLength = 5;
  std::string text;
  std::vector<int64_t> starts;
  // Lengths run 0, 7, 14 and so on, starting again from 1 after 84, each followed by one
  // terminator byte: the first starts are 0, 1, 9 and 24.
  for (int i = 0; i < 40; ++i) {
    starts.push_back(static_cast<int64_t>(text.size()));
    text += std::string(static_cast<size_t>(i * 7 % 90), 'p') + "\n";
  }
  std::vector<char*> pointers(starts.size());
  std::vector<int32_t> lengths(starts.size());
  std::vector<RecordPositionEntry> positions(starts.size());
  char* cursor = text.data();
  int32_t count = static_cast<int32_t>(starts.size());
  FilePosition position{4, 500};
  vhbrrfs(&position, &info, &record, nullptr, static_cast<int64_t>(text.size()), pointers.data(),
          lengths.data(), positions.data(), &cursor, &count);
  ASSERT_EQ(count, static_cast<int32_t>(starts.size()));
  for (size_t i = 0; i < starts.size(); ++i) {
    // The line starting at 24 gives 1536 + 499 + 24 = 2059, which is four units and 11 bytes: unit
    // 5, offset 11.
    const int64_t at = 3 * 512 + 499 + starts[i];  // unit 4, offset 499 counted from unit 1
    EXPECT_EQ(positions[i].unit, static_cast<uint64_t>(at / 512 + 1)) << i;
    EXPECT_EQ(positions[i].offset, at % 512) << i;
    // Records are delivered as pointers into the caller's buffer, not as copies, so that buffer
    // must stay in place while they are used.
    EXPECT_EQ(pointers[i], text.data() + starts[i]) << i;
  }
  EXPECT_EQ(cursor, text.data() + text.size());
}

TEST_F(RecordProcedures, OverlongStreamRecordIsCutAtOnceAndReportedAtItsTerminator) {
  StreamSetup setup("\n", 8);
  // Buffers of 12 bytes put the terminator of the 30-byte record in the third one. Its first 8
  // bytes are delivered once, the rest is passed over across the buffers, and message 39 comes
  // once, not once per buffer. The counter longestRead still reaches the full 30.
  const std::string input = std::string(30, 'a') + "\nb\n";
  CutResult cut = cutRecords(vhbrrfs, 2, &setup.format, input, 12, Delivered::WithLength);
  EXPECT_EQ(cut.records, (Records{"aaaaaaaa", "b"}));
  EXPECT_EQ(messages(), (std::vector<int>{39}));
  EXPECT_EQ(cut.counters.recordsRead, 2.0);
  EXPECT_EQ(cut.counters.longestRead, 30);
}

TEST_F(RecordProcedures, LiteralTerminators) {
  StreamSetup setup("", 20);
  setup.literal("||");
  for (size_t chunk : {size_t{64}, size_t{1}}) {
    // A single '|' inside "c|d" is data. With one byte to a buffer the first '|' must wait for the
    // next byte before it is known to be half a terminator. The last four characters are two
    // terminators in a row, which gives the empty record.
    CutResult cut = cutRecords(vhbrrfs, 2, &setup.format, "ab||c|d||||", chunk,
                               Delivered::WithLength);
    EXPECT_EQ(cut.records, (Records{"ab", "c|d", ""})) << chunk;
  }
}

TEST_F(RecordProcedures, EnclosedFieldsHoldTerminatorsAndSeparators) {
  StreamSetup setup("\n", 40);
  setup.delimited.separator = reinterpret_cast<const uint8_t*>(",");
  setup.delimited.separatorLength = 1;
  setup.delimited.leading = reinterpret_cast<const uint8_t*>(" \t");
  setup.delimited.leadingCount = 2;
  // Both tables are indexed by the opening character: opens marks it, and closing names the
  // character that ends the field.
  setup.delimited.opens['"'] = 1;
  setup.delimited.closing['"'] = '"';
  setup.format.delimited = &setup.delimited;
  // The second record has a blank before its quote and a doubled quote inside, which does not
  // close the field, so the line feed after it is still data. Quotes and blanks are delivered
  // unchanged.
  const std::string input = "\"a\nb\",c\n \"x\"\"\n\",y\nplain\n";
  for (size_t chunk : {size_t{64}, size_t{2}}) {
    CutResult cut = cutRecords(vhbrrfs, 2, &setup.format, input, chunk, Delivered::WithLength);
    EXPECT_EQ(cut.records, (Records{"\"a\nb\",c", " \"x\"\"\n\",y", "plain"})) << chunk;
  }
  // The format points to setup.delimited, so the change takes effect without setting the format
  // again. The first line feed now ends the record even between quotes.
  setup.delimited.noTerminatorsInFields = 1;
  CutResult plain = cutRecords(vhbrrfs, 2, &setup.format, input, 64, Delivered::WithLength);
  EXPECT_EQ(plain.records.front(), "\"a");
}

// The cutter looks for the plain end first and walks the enclosures only of a record that holds
// an opening character: a quote inside an unenclosed field is data, two kinds of enclosing pairs,
// a two-byte separator, a CR LF terminator and a literal terminator all take the walk.
TEST_F(RecordProcedures, EnclosureWalkOnlyWhereAnOpeningCharacterStands) {
  struct Case {
    const char* what;
    std::string terminators;  // kind 4 characters, or "" for the literal "||"
    std::string separator;
    std::string opening;      // opening characters; each closes itself
    std::string input;
    Records records;
  };
  // A quote opens a field only at the field's start, after leading characters at most: in `x,  "a`
  // it opens, in `b "c` it is data. With the separator "::" a single ':' does not start a new
  // field, so the quote in `a:"b` is data and the line feed ends the record. The CR LF case lists
  // CR as entry 3 as well as entry 1, because entry 3 followed by entry 0 forms the pair.
  const Case cases[] = {
      {"quote inside a field", "\n", ",", "\"", "ab\"c,d\nx,\"y\n\"\n", {"ab\"c,d", "x,\"y\n\""}},
      {"quote inside a field, then an enclosed one", "\n", ",", "\"", "a\"b,\"c\nd\",e\n",
       {"a\"b,\"c\nd\",e"}},
      {"leading blanks before the quote", "\n", ",", "\"", "x,  \"a,\nb\" ,y\nz\n", {"x,  \"a,\nb\" ,y", "z"}},
      {"doubled quotes and a last enclosed field", "\n", ",", "\"", "1,\"a\"\"\n\"\"\"\n2\n",
       {"1,\"a\"\"\n\"\"\"", "2"}},
      {"a quote after a blank is data", "\n", ",", "\"", "a,b \"c,d\nz\n", {"a,b \"c,d", "z"}},
      {"empty enclosed fields", "\n", ",", "\"", "\"\",\"\"\n,\n", {"\"\",\"\"", ","}},
      {"no quote at all", "\n", ",", "\"", "a,b\nc\n", {"a,b", "c"}},
      {"two kinds of pairs", "\n", ",", "\"'", "'a\nb',\"c\n\"\nz\n", {"'a\nb',\"c\n\"", "z"}},
      {"two-byte separator", "\n", "::", "\"", "a::\"b\n:\"::c\nd\n", {"a::\"b\n:\"::c", "d"}},
      {"separator's first byte alone", "\n", "::", "\"", "a:\"b\nc\n", {"a:\"b", "c"}},
      {"CR LF", "\n\r\x1a\r", ",", "\"", "\"a\r\n\",b\r\nc\r\n", {"\"a\r\n\",b", "c"}},
      {"literal terminator", "", ",", "\"", "\"a||\"||b||", {"\"a||\"", "b"}},
  };
  for (const Case& c : cases) {
    StreamSetup setup(c.terminators.empty() ? "\n" : c.terminators, 40);
    // Switches the format to the literal kind; the "\n" handed to the constructor only fills the
    // list until then.
    if (c.terminators.empty()) setup.literal("||");
    setup.delimited.separator = reinterpret_cast<const uint8_t*>(c.separator.data());
    setup.delimited.separatorLength = static_cast<int32_t>(c.separator.size());
    setup.delimited.leading = reinterpret_cast<const uint8_t*>(" ");
    setup.delimited.leadingCount = 1;
    for (unsigned char o : c.opening) {
      setup.delimited.opens[o] = 1;
      setup.delimited.closing[o] = o;
    }
    setup.format.delimited = &setup.delimited;
    for (size_t chunk : {size_t{64}, size_t{3}}) {
      CutResult cut = cutRecords(vhbrrfs, 2, &setup.format, c.input, chunk, Delivered::WithLength);
      EXPECT_EQ(cut.records, c.records) << c.what << " in chunks of " << chunk;
    }
  }
}

// ---- variable records -----------------------------------------------------------------------

VariableInputFormat variableFormat(int32_t header, int32_t maximum, int32_t blockSize = 0) {
  // Value-initialised, so mvs and recordDescriptor start as null and mode and microFocus as 0. A
  // test sets only what it needs.
  VariableInputFormat format{};
  format.headerSize = header;
  format.maxLength = maximum;
  format.blockSize = blockSize;
  format.unblocked = blockSize == 0 ? 1 : 0;
  format.alignment = 1;
  return format;
}

TEST_F(RecordProcedures, VariableRecordsBecomeTheInternalForm) {
  // A header of 0 stands for an empty record, not for the end of the data. Buffers of 4 bytes are
  // shorter than the first record's 5, so a header arrives before its data is complete.
  const std::string input = be16(3) + "abc" + be16(0) + be16(5) + "defgh";
  for (size_t chunk : {size_t{64}, size_t{4}}) {
    VariableInputFormat format = variableFormat(2, 100);
    CutResult cut = cutRecords(vhbrrfv, 4, &format, input, chunk, Delivered::LengthWord);
    EXPECT_EQ(cut.records, (Records{"abc", "", "defgh"})) << chunk;
  }
  // Four-byte headers whose value counts the header itself.
  VariableInputFormat rdw = variableFormat(4, 100);
  // These 4 bytes are taken off the header's value: 7 leaves 3 bytes of data, 4 leaves none. The
  // "zz" in the second half of each header must not reach the record.
  rdw.countedHeaderBytes = 4;
  const std::string words = be16(7) + "zz" + "abc" + be16(4) + "zz";
  CutResult cut = cutRecords(vhbrrfv, 4, &rdw, words, 64, Delivered::LengthWord);
  EXPECT_EQ(cut.records, (Records{"abc", ""}));
}

TEST_F(RecordProcedures, VariableHeaderFaults) {
  struct Case {
    const char* what;
    std::string input;
    int32_t blockSize;
    int32_t microFocus;
    int raised;
    Records records;
  };
  // Read as signed 16-bit numbers, 0xffff is -1 and 0xfffe is -2. In a blocked file -1 ends the
  // block: 2 + 1 + 2 + 507 bytes make exactly 512, so "ok" starts the next one. With microFocus
  // set, each header must carry the bit 0x4000 beside the length, so 0x4004 means 4 bytes and
  // 0x0004 raises 566. A record of one or two bytes is filled up to four.
  const Case cases[] = {
      {"-1 unblocked", be16(1) + "a" + be16(0xffff) + "zz", 0, 0, 25, {}},
      {"-2 blocked", be16(0xfffe) + "zz", 512, 0, 25, {}},
      {"-1 blocked ends the block", be16(1) + "a" + be16(0xffff) + std::string(507, '#') +
                                        be16(2) + "ok",
       512, 0, 0, {"a", "ok"}},
      {"Micro Focus flag missing", be16(0x4004) + "abcd" + be16(0x0004) + "cdef", 0, 1, 566, {}},
      {"Micro Focus short records occupy four bytes",
       be16(0x4001) + "a___" + be16(0x4002) + "bc__" + be16(0x4005) + "defgh", 0, 1, 0,
       {"a", "bc", "defgh"}},
  };
  for (const Case& c : cases) {
    VariableInputFormat format = variableFormat(2, 1000, c.blockSize);
    format.microFocus = c.microFocus;
    CutResult cut;
    // The number is 0 when nothing is raised. A raised message ends the cutting before cut is
    // assigned, so the records are compared only for cases that expect 0.
    const int raised = raisedMessageNumber(
        [&] { cut = cutRecords(vhbrrfv, 4, &format, c.input, 4096, Delivered::LengthWord); });
    EXPECT_EQ(raised, c.raised) << c.what;
    if (c.raised == 0) EXPECT_EQ(cut.records, c.records) << c.what;
  }
}

TEST_F(RecordProcedures, OverlongVariableRecordTailIsPassedOverInTheNextBuffer) {
  VariableInputFormat format = variableFormat(2, 5);
  format.minLength = 2;
  // The first record takes 22 bytes, so its tail runs into the second buffer of 12 and the next
  // header has to be found behind it. "s" is below the minimum of 2 and is dropped.
  const std::string input = be16(20) + std::string(20, 'L') + be16(1) + "s" + be16(3) + "end";
  CutResult cut = cutRecords(vhbrrfv, 4, &format, input, 12, Delivered::LengthWord);
  EXPECT_EQ(cut.records, (Records{"LLLLL", "end"}));
  EXPECT_EQ(messages(), (std::vector<int>{39, 194}));
  // Only the record that was too short counts as discarded; the one cut to 5 bytes was still
  // delivered.
  EXPECT_EQ(cut.counters.recordsDiscarded, 1.0);
  EXPECT_EQ(cut.counters.longestRead, 20);
}

// A database source's records of varying length carry their own value table: their descriptor's
// iterator cuts them, in buffers of any size; a record shorter than the minimum is discarded
// with 194 and counted.
TEST_F(RecordProcedures, RecordsWithAValueTableAreCutByTheirDescriptor) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(40, kEncodingDefaultAscii);
  // The descriptor is given only the raw pointer, and the test keeps ownership. Since text is
  // declared before descriptor, it is destroyed after it.
  std::unique_ptr<ValueFormat> text(creator->getValueFormat());
  std::unique_ptr<RecordDescriptor> descriptor(newSetOfValuesRecordDescriptor());
  auto* values = dynamic_cast<SetOfValuesRecordDescriptor*>(descriptor.get());
  values->addValue(CustomValueId(1), text.get());
  std::string input;
  Records built;
  for (const std::string word : {"abc", "", "a longer value of the set", "xy"}) {
    unsigned char area[64];
    const NewFieldValue value{reinterpret_cast<const unsigned char*>(word.data()),
                              static_cast<uint32_t>(word.size()), true};
    RecordOutputArea output{area, sizeof area, 0};
    ASSERT_EQ(values->buildRecord(&value, nullptr, nullptr, output), 0u);
    input.append(reinterpret_cast<const char*>(area), output.position);
    // Leaves out the two-byte length word in front of the built record, to match the records that
    // cutRecords returns.
    built.emplace_back(reinterpret_cast<const char*>(area) + 2, output.position - 2);
  }
  for (size_t chunk : {size_t{64}, size_t{5}}) {
    VariableInputFormat format = variableFormat(2, 100);
    format.recordDescriptor = descriptor.get();
    CutResult cut = cutRecords(vhbrrfv, 4, &format, input, chunk, Delivered::LengthWord);
    EXPECT_EQ(cut.records, built) << chunk;
    EXPECT_TRUE(cut.left.empty()) << chunk;
    EXPECT_EQ(cut.counters.recordsRead, 4.0) << chunk;
  }
  EXPECT_TRUE(messages().empty());
  // Only the empty value's record is shorter than 3 bytes after its length word.
  VariableInputFormat format = variableFormat(2, 100);
  format.recordDescriptor = descriptor.get();
  format.minLength = 3;
  CutResult cut = cutRecords(vhbrrfv, 4, &format, input, 64, Delivered::LengthWord);
  EXPECT_EQ(cut.records, (Records{built[0], built[2], built[3]}));
  EXPECT_EQ(messages(), (std::vector<int>{194}));
  EXPECT_EQ(cut.counters.recordsDiscarded, 1.0);
}

// ---- blocked and spanned records with descriptor words --------------------------------------

std::string bdw(size_t length) { return be16(static_cast<int>(length)) + std::string(2, '\0'); }
// The length counts the four bytes of the word itself, so rdw("abc", 1) starts with 00 07 01 00.
// Code 0 is a whole record, 1 the first segment, 3 a middle one and 2 the last.
std::string rdw(const std::string& data, int code) {
  return be16(static_cast<int>(data.size() + 4)) + static_cast<char>(code) + '\0' + data;
}
// The block length also counts its own four bytes.
std::string block(const std::string& segments) { return bdw(segments.size() + 4) + segments; }

TEST_F(RecordProcedures, SpannedRecordIsDeliveredOnceWithItsSummedLength) {
  // One record runs through three blocks: 3 + 4 + 2 bytes give "abcdefghi" with the descriptor
  // words between the segments removed. The third block ends with a byte 0x80 and filler that lie
  // inside its stated length but must yield no record.
  const std::string input = block(rdw("one", 0) + rdw("abc", 1)) + block(rdw("defg", 3)) +
                            block(rdw("hi", 2) + rdw("xy", 0) + "\x80" + std::string(5, '#')) +
                            block(rdw("last", 0));
  for (size_t chunk : {size_t{4096}, size_t{9}, size_t{5}}) {
    VariableInputFormat format = variableFormat(4, 1000);
    // A new state for each pass, so that no pass starts with segments assembled by the one before.
    MvsState state{};
    format.mvs = &state;
    CutResult cut = cutRecords(vhbrmvsv, 4, &format, input, chunk, Delivered::LengthWord);
    EXPECT_EQ(cut.records, (Records{"one", "abcdefghi", "xy", "last"})) << chunk;
  }
}

TEST_F(RecordProcedures, BlockDescriptorLengthsAreChecked) {
  struct Case {
    size_t length;
    int raised;
  };
  // 32760 is the greatest length accepted, and one more raises 2168. So does 7, which is too short
  // to hold the block's word and a record's word of four bytes each.
  for (const Case& c : {Case{32760, 0}, Case{32761, 2168}, Case{7, 2168}}) {
    std::string input = be16(static_cast<int>(c.length)) + std::string(2, '\0');
    // Takes off both descriptor words, so a block of 32760 bytes holds one record of 32752. The
    // condition keeps the unsigned subtraction from wrapping round for a length of 7.
    const std::string record = rdw(std::string(c.length >= 12 ? c.length - 8 : 1, 'r'), 0);
    input += record;
    // The maximum of 40000 is above the longest record here, so no record is cut and only the
    // block length decides.
    VariableInputFormat format = variableFormat(4, 40000);
    MvsState state{};
    format.mvs = &state;
    CutResult cut;
    EXPECT_EQ(raisedMessageNumber([&] {
                cut = cutRecords(vhbrmvsv, 4, &format, input, 65536, Delivered::LengthWord);
              }),
              c.raised)
        << c.length;
    if (c.raised == 0) EXPECT_EQ(cut.records.size(), 1u);
  }
}

TEST_F(RecordProcedures, ProcedureIsChosenByOrganisation) {
  FixedInputFormat fixed{};
  StreamInputFormat stream{};
  VariableInputFormat variable{};
  MvsState state{};
  // The format pointer carries no type of its own, so code and format have to be changed together.
  RecLevelProcInfo info{};
  info.code = 1;
  info.format = &fixed;
  EXPECT_EQ(vhrtbfn(&info), vhbrrff);
  info.code = 2;
  info.format = &stream;
  EXPECT_EQ(vhrtbfn(&info), vhbrrfs);
  info.code = 4;
  info.format = &variable;
  EXPECT_EQ(vhrtbfn(&info), vhbrrfv);
  variable.mvs = &state;
  EXPECT_EQ(vhrtbfn(&info), vhbrmvsv);
  // The state set above is still in place, so this also shows that the mode is decided before the
  // state is looked at.
  variable.mode = 1;
  EXPECT_EQ(vhrtbfn(&info), vhbrtodo);
}

// A file that ends inside a spanned record leaves the assembled part unconsumed, however the
// buffers fall; the records before it are delivered.
TEST_F(RecordProcedures, SpannedRecordCutOffByTheEndOfTheFile) {
  // "abc" is a first segment and "def" a middle one, but no segment with code 2 follows. The six
  // bytes gathered so far must not be delivered as a record.
  const std::string input = block(rdw("one", 0) + rdw("abc", 1)) + block(rdw("def", 3));
  for (size_t chunk : {size_t{4096}, size_t{7}}) {
    VariableInputFormat format = variableFormat(4, 1000);
    MvsState state{};
    format.mvs = &state;
    CutResult cut = cutRecords(vhbrmvsv, 4, &format, input, chunk, Delivered::LengthWord);
    EXPECT_EQ(cut.records, (Records{"one"})) << chunk;
    EXPECT_FALSE(cut.left.empty()) << chunk;
  }
}

}  // namespace TALVANE_UNITY_ID
