// The direct writers and the choice of output record procedures: the bytes of fixed, variable
// and stream outputs built by hand per case, blocks split across buffers, the warnings of records
// whose length changed and the statistics.
#include "engine/records/vhoupfn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/definitions/tests/CheckMessages.h"
#include "engine/api/vhmsgctl.h"
#include "engine/fields/vhfldsep.h"
#include "engine/records/tests/OutputRecords.h"
#include "engine/records/vhrfmr.h"
#include "engine/records/vhvmix.h"

namespace {

// Runs output record procedures over small stored inputs and compares the bytes they lay down, the
// warnings they log and the counters they keep with values worked out by hand. A test builds a
// source and an output format, joins the format to the shared counters through target(), and hands
// both to writeAll or writeOnce together with a buffer size. The procedure is either named
// directly or picked by vhoupfn, so the choice is checked along with the writing. Counters and
// record positions live in the fixture: fresh for each test, but carried over from one write to
// the next within it.
class DirectWriterTest : public CheckMessagesTest {
 protected:
  // Keeps only the address of the format, so the format must outlive the returned entry, and a
  // field changed after this call still reaches the writer. Two tests below rely on that when they
  // change blockBytesLeft, derivedChain or leadingLength afterwards.
  RecLevelProcInfo target(int32_t code, void* format) {
    RecLevelProcInfo t{};
    t.code = code;
    t.format = format;
    t.counters = &stats_;
    return t;
  }
  // Writers add to these counters. A test that checks totals per case must clear them before each
  // write; one that leaves them alone sees the sum of its writes.
  OutputStatistics stats_{};
  // Zeroed, so warnings speak of target 1 and count from record 1 unless a test sets other
  // positions.
  RecordInstance record_{};
};

// Padding and slot alignment use different bytes, '.' and '#', so the expected text shows which
// rule produced each byte. Padding belongs to the record; alignment fill follows it up to the next
// multiple of the alignment.
TEST_F(DirectWriterTest, FixedRecordsArePaddedCutAndAlignedIntoSlots) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    int32_t length;
    int32_t alignment;
    std::string expected;
    Messages messages;
  };
  // Message 279 stands for a padded record and 1860 for a cut one, one message per record.
  // Alignment 8 rounds the 10-byte record up to a 16-byte slot, giving 6 '#'; alignment 3 rounds 4
  // up to 6, which shows that the alignment need not be a power of two.
  const std::vector<Case> cases = {
      {"same length", {"abcd", "efgh"}, 4, 1, "abcdefgh", {}},
      {"one byte longer pads", {"abc", "def"}, 4, 1, "abc.def.", {279, 279}},
      {"shorter cuts", {"abcdef"}, 4, 1, "abcd", {1860}},
      {"alignment 8 of length 10", {"0123456789"}, 10, 8, "0123456789######", {}},
      {"alignment 3 by modulus", {"abcd"}, 4, 3, "abcd##", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredSource source = StoredSource::fixed(c.records);
    FixedOutputFormat fmt{};
    fmt.recordLength = c.length;
    fmt.fillByte = '.';
    fmt.unblocked = 1;
    fmt.alignment = c.alignment;
    fmt.alignmentFill = '#';
    stats_ = {};
    RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
    EXPECT_EQ(writeAll(vhoupfn(&source.info, &t, 1), source, t, record_, 4096), c.expected);
    // Each case expects its own messages only: the cut case wants a single 1860 although the case
    // before it logged 279 twice.
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(stats_.recordsWritten, static_cast<double>(c.records.size()));
    // Alignment fill is not counted: the 10-byte record in a 16-byte slot adds 10. Padding is
    // counted, so "abc" and "def" at length 4 add 8.
    EXPECT_EQ(stats_.bytesWritten, static_cast<double>(c.records.size() * c.length));
    EXPECT_EQ(stats_.largestLength, c.length);
  }
}

// Records of the target's length are copied whole by moves chosen by the length: every byte of
// each, at each length where the moves change, in a buffer that takes them all and in one that
// ends within the batch.
TEST_F(DirectWriterTest, RecordsOfTheTargetsLengthAreCopiedWholeAtEveryLength) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  // The lengths sit on and beside 32, 64 and 128, where a copy made of wide moves goes from one
  // move to several or needs a different one for the rest.
  for (int32_t length : {1, 16, 31, 32, 33, 48, 63, 64, 65, 100, 127, 128, 129, 200}) {
    std::vector<std::string> records;
    std::string expected;
    for (int r = 0; r < 5; ++r) {
      std::string record(static_cast<size_t>(length), '\0');
      for (char& c : record) c = static_cast<char>('a' + rng() % 26);
      records.push_back(record);
      expected += record;
    }
    // The small buffer holds two records and one spare byte, so for lengths above 1 the five
    // records need three buffers. At length 1 the spare byte takes a third record and two buffers
    // do.
    for (int64_t bufferSize : {int64_t{4096}, int64_t{2} * length + 1}) {
      SCOPED_TRACE("length " + std::to_string(length) + ", buffer " + std::to_string(bufferSize));
      StoredSource source = StoredSource::fixed(records);
      FixedOutputFormat fmt{};
      fmt.recordLength = length;
      fmt.unblocked = 1;
      fmt.alignment = 1;
      stats_ = {};
      RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
      EXPECT_EQ(writeAll(vhoupfn(&source.info, &t, 1), source, t, record_, bufferSize), expected);
      EXPECT_EQ(stats_.recordsWritten, 5);
    }
  }
}

// Every copy road the processor has, at every length where its moves change, from records that
// lie apart (and behind an offset) into one run of bytes: each byte copied, none beyond the end.
TEST(RecordCopyRoads, EveryRoadCopiesEveryByteOfEachRecordAndNothingBeyond) {
  std::mt19937 rng(11);
  for (RecordCopyRoad road : {RecordCopyRoad::Plain, RecordCopyRoad::Avx2}) {
    // A processor without AVX2 skips that road, and the test then covers the plain one alone.
    if (!vh_record_copy_road_available(road)) continue;
    for (int32_t length : {1, 16, 31, 32, 33, 48, 63, 64, 65, 100, 127, 128, 129, 200}) {
      SCOPED_TRACE("road " + std::to_string(static_cast<int>(road)) + ", length " +
                   std::to_string(length));
      // The offset of 3 moves the copied bytes away from the start of each stored string, so a
      // road that ignored it would copy the wrong bytes.
      constexpr int32_t kOffset = 3;
      constexpr int32_t kCount = 12;
      std::vector<std::string> stored;
      std::string expected;
      for (int32_t r = 0; r < kCount; ++r) {
        // Each string has 3 bytes before the record and 5 behind it. They are random like the
        // rest, so copying from the wrong place or too far shows up in the comparison.
        std::string bytes(static_cast<size_t>(kOffset + length + 5), '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        stored.push_back(bytes);
        expected += bytes.substr(kOffset, static_cast<size_t>(length));
      }
      // The pointers are taken only once stored is complete. A growing vector moves its strings,
      // and a short string keeps its characters inside the string object, so an earlier pointer
      // could be left dangling.
      std::vector<char*> records;
      for (std::string& b : stored) records.push_back(b.data());
      // The 64 extra '#' bytes are a guard zone. At length 33 the twelve records fill 396 bytes,
      // and a last wide move that ran over would change the bytes from 396 on.
      std::string out(expected.size() + 64, '#');
      char* end = vh_copy_whole_records(road, out.data(), records.data(), kCount, kOffset, length);
      // The returned pointer is the next free byte, directly behind the last record.
      EXPECT_EQ(end, out.data() + expected.size());
      EXPECT_EQ(out.substr(0, expected.size()), expected);
      EXPECT_EQ(out.substr(expected.size()), std::string(64, '#'));
    }
  }
}

// Record numbers in the warnings are one more than the count already written, taken from the
// target, or from the partition when a partition number is set.
TEST_F(DirectWriterTest, TheWarningNamesTheRecordCountedFromTheTargetOrItsPartition) {
  StoredSource source = StoredSource::fixed({"abcdef", "ghijkl"});
  FixedOutputFormat fmt{};
  fmt.recordLength = 4;
  fmt.unblocked = 1;
  fmt.alignment = 1;
  RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
  // With 7 records already written the two cut ones are reported as 8 and 9.
  record_.recordsWrittenTarget = 7;
  writeAll(vhftofr, source, t, record_, 4096);
  const std::string text = logText();
  EXPECT_NE(text.find("record 8 to target 1 (length 6) is truncated to the maximum length (4)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("record 9 to target 1"), std::string::npos) << text;

  // The target index counts from 0 and is reported as target 3, while the partition number 3
  // appears in the text unchanged.
  record_.targetIndex = 2;
  record_.partitionNumber = 3;
  record_.recordsWrittenPartition = 0;
  writeAll(vhftofr, source, t, record_, 4096);
  EXPECT_NE(logText().find("record 1 to partition 3 of target 3 (length 6) is truncated to the "
                           "maximum length (4)"),
            std::string::npos);
  // Two records cut in each of the two writes; the counters were not cleared in between.
  EXPECT_EQ(stats_.recordsTruncated, 4);
}

// Records are not split between buffers: one that does not fit stays unconsumed, and the caller
// offers it again with the next buffer.
TEST_F(DirectWriterTest, ARecordThatDoesNotFitIsLeftForTheNextBuffer) {
  StoredSource source = StoredSource::fixed({"aaaa", "bbbb", "cccc"});
  FixedOutputFormat fmt{};
  fmt.recordLength = 4;
  fmt.unblocked = 1;
  fmt.alignment = 4;
  RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
  // Two records take 8 of the 11 bytes, and the 3 left are too few for "cccc".
  Written w = writeOnce(vhftofr, source, t, record_, 11);
  EXPECT_EQ(w.consumed, 2);
  EXPECT_EQ(w.bytes, "aaaabbbb");
  // With 5 bytes each buffer takes one record and leaves one byte unused, yet no gap appears in
  // the joined output.
  EXPECT_EQ(writeAll(vhftofr, source, t, record_, 5), "aaaabbbbcccc");
}

// Fixed records in blocks of 25 bytes hold two 10-byte slots and 5 zero bytes of tail; the tail
// is written once even when a buffer ends inside it.
TEST_F(DirectWriterTest, FixedBlocksEndInAZeroTailWrittenOnceAcrossBuffers) {
  std::vector<std::string> records;
  for (char c = 'a'; c < 'a' + 7; ++c) records.push_back(std::string(10, c));
  std::string expected;
  for (size_t i = 0; i < records.size(); ++i) {
    // The tail is due only when another record follows, so it comes before records 2, 4 and 6. The
    // last block, holding just the seventh record, gets none: 70 data bytes and 15 zero bytes in
    // all.
    if (i > 0 && i % 2 == 0) expected += std::string(5, '\0');
    expected += records[i];
  }
  // After two records 23 leaves 3 bytes, fewer than the tail needs; 27 leaves 2 behind a whole
  // block. 11 and 10 take one record at a time, and with 10 the tail and the next record cannot
  // share a buffer.
  for (int64_t buffer : {4096, 23, 27, 11, 10}) {
    SCOPED_TRACE(buffer);
    StoredSource source = StoredSource::fixed(records);
    // Built anew for each buffer size so that every run starts at the beginning of a block.
    // Unblocked stays 0, which lets blockSize take effect.
    FixedOutputFormat fmt{};
    fmt.recordLength = 10;
    fmt.alignment = 1;
    fmt.blockSize = 25;
    RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
    EXPECT_EQ(writeAll(vhftofr, source, t, record_, buffer), expected);
  }
}

// The length header is written most significant byte first, except when a trailer is asked for:
// then header and trailer both hold the length least significant byte first.
TEST_F(DirectWriterTest, VariableRecordsGetTheirHeaderTrailerAndAlignment) {
  const std::string ten = "0123456789";
  const std::string big(300, 'x');
  struct Case {
    const char* name;
    std::string record;
    int32_t header, trailer, type, alignment;
    std::string expected;
  };
  // 300 is 0x012C, so the trailer case has 2C 01 00 00 on both sides of the data. Type bits put
  // 0x40 in the first header byte. For "a" with alignment 4, the data is filled to 4 bytes, which
  // makes 6 with the header, and the slot is then rounded up to 8, giving five '#'. The header
  // still says 1, the length before any fill.
  const std::vector<Case> cases = {
      {"2-byte header", ten, 2, 0, 0, 1, bytesOf({0x00, 0x0A}) + ten},
      {"2-byte header with type bits", ten, 2, 0, 1, 1, bytesOf({0x40, 0x0A}) + ten},
      {"4-byte header with type bits", ten, 4, 0, 1, 1, bytesOf({0x40, 0, 0, 0x0A}) + ten},
      {"4-byte header", ten, 4, 0, 0, 1, bytesOf({0, 0, 0, 0x0A}) + ten},
      {"trailer", big, 4, 1, 0, 1, bytesOf({0x2C, 1, 0, 0}) + big + bytesOf({0x2C, 1, 0, 0})},
      {"alignment 4", "abcde", 2, 0, 0, 4, bytesOf({0, 5}) + "abcde#"},
      // Short Micro Focus records fill 4 data bytes, then the slot is aligned.
      {"type bits, 3 bytes fill 4", "abc", 2, 0, 1, 1, bytesOf({0x40, 3}) + "abc#"},
      {"type bits, 1 byte fills 4", "a", 2, 0, 1, 1, bytesOf({0x40, 1}) + "a###"},
      {"type bits, 1 byte fills 4, aligned 4", "a", 2, 0, 1, 4, bytesOf({0x40, 1}) + "a#####"},
      {"type bits, 4 bytes as they are", "abcd", 2, 0, 1, 1, bytesOf({0x40, 4}) + "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredSource source = StoredSource::fixed({c.record});
    VariableOutputFormat fmt{};
    // Above the longest record, 300 bytes, so no case is cut and only the layout around the data
    // varies.
    fmt.maximumLength = 1000;
    fmt.headerLength = c.header;
    fmt.trailer = c.trailer;
    fmt.recordType = c.type;
    fmt.alignment = c.alignment;
    fmt.alignmentFill = '#';
    fmt.unblocked = 1;
    RecLevelProcInfo t = target(kLevelOutputVariable, &fmt);
    EXPECT_EQ(writeAll(vhoupfn(&source.info, &t, 1), source, t, record_, 4096), c.expected);
  }
}

// The header carries the length after cutting or padding: 8 bytes become 6, 2 become 4, and the
// record of 4 is left alone and logs nothing.
TEST_F(DirectWriterTest, VariableRecordsAreCutToTheMaximumAndPaddedToTheMinimum) {
  StoredSource source = StoredSource::variable({"abcdefgh", "ab", "abcd"});
  VariableOutputFormat fmt{};
  fmt.maximumLength = 6;
  fmt.minimumLength = 4;
  fmt.fillByte = '_';
  fmt.headerLength = 2;
  fmt.alignment = 1;
  fmt.unblocked = 1;
  RecLevelProcInfo t = target(kLevelOutputVariable, &fmt);
  EXPECT_EQ(vhoupfn(&source.info, &t, 1), vhmixed_to_variable_writer);
  EXPECT_EQ(writeAll(vhmixed_to_variable_writer, source, t, record_, 4096),
            bytesOf({0, 6}) + "abcdef" + bytesOf({0, 4}) + "ab__" + bytesOf({0, 4}) + "abcd");
  EXPECT_EQ(messages(), (Messages{1860, 279}));
  // 6 + 4 + 4: the data with its padding, without the three 2-byte headers.
  EXPECT_EQ(stats_.bytesWritten, 14);
  EXPECT_EQ(stats_.largestLength, 6);
}

// A block of 20 takes two records of 8 bytes, header included. The 4 bytes left cannot hold a
// third, so a filler of that size, FF FF 00 00, closes the block.
TEST_F(DirectWriterTest, VariableBlocksEndInAFillerWrittenWhole) {
  StoredSource source = StoredSource::fixed({"aaaaaa", "bbbbbb", "cccccc"});
  VariableOutputFormat fmt{};
  fmt.maximumLength = 100;
  fmt.headerLength = 2;
  fmt.alignment = 1;
  fmt.blockSize = 20;
  RecLevelProcInfo t = target(kLevelOutputVariable, &fmt);
  const std::string expected = bytesOf({0, 6}) + "aaaaaa" + bytesOf({0, 6}) + "bbbbbb" +
                               bytesOf({0xFF, 0xFF, 0, 0}) + bytesOf({0, 6}) + "cccccc";
  EXPECT_EQ(writeAll(vhftovr, source, t, record_, 4096), expected);
  // The format carries the position within the block from one write to the next. Without this line
  // the second run would begin partway through a block and the filler would fall elsewhere.
  fmt.blockBytesLeft = 0;
  // Two records leave 1 byte of the 17, too little for the 4-byte filler, which therefore goes
  // undivided into the next buffer ahead of the third record.
  EXPECT_EQ(writeAll(vhftovr, source, t, record_, 17), expected);
}

TEST_F(DirectWriterTest, StreamRecordsKeepOneTerminator) {
  // Both lists have the same order, and the pair added to a record is the fourth entry followed by
  // the first: 0D 0A here, 0D 25 in the EBCDIC list.
  TerminatorsOf ascii(bytesOf({10, 11, 12, 13, 27}), 1);
  TerminatorsOf ebcdic(bytesOf({0x25, 0x0B, 0x0C, 0x0D, 0x27}), 1);
  struct Case {
    const char* name;
    TerminatorList* list;
    const char* terminator;  // kind 5 when set
    std::string record;
    int32_t minimum;
    int32_t maximum;
    std::string expected;
  };
  // With a terminator list, a kept line feed counts towards the minimum: "abc" and a line feed at
  // minimum 6 get two fill bytes. An added pair does not count: "abc" gets three and then the
  // pair. Cutting comes before the terminator check, so "ab\nxyz" cut to 3 ends in a line feed and
  // gets nothing more.
  const std::vector<Case> cases = {
      {"a pair is added", &ascii.list, nullptr, "abc", 0, 100, "abc\r\n"},
      {"a line feed is kept", &ascii.list, nullptr, "abc\n", 0, 100, "abc\n"},
      {"a pair is not doubled", &ascii.list, nullptr, "abc\r\n", 0, 100, "abc\r\n"},
      {"padding goes before a kept line feed", &ascii.list, nullptr, "abc\n", 6, 100, "abc..\n"},
      {"padding without a terminator", &ascii.list, nullptr, "abc", 6, 100, "abc...\r\n"},
      {"a cut record ending in a line feed keeps it", &ascii.list, nullptr, "ab\nxyz", 0, 3, "ab\n"},
      {"EBCDIC keeps its own line end", &ebcdic.list, nullptr, "ab\x0D\x25", 0, 100, "ab\x0D\x25"},
      {"EBCDIC pair added", &ebcdic.list, nullptr, "ab", 0, 100, "ab\x0D\x25"},
      {"a terminator string is not doubled", nullptr, "|;", "abc|;", 0, 100, "abc|;"},
      {"a terminator string is added", nullptr, "|;", "abc", 0, 100, "abc|;"},
      {"a high terminator string", nullptr, "\x80\xFF", "ab\x80\xFF", 0, 100, "ab\x80\xFF"},
      {"a terminator string after padding", nullptr, "|;", "ab", 4, 100, "ab..|;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredSource source = StoredSource::variable({c.record});
    StreamOutputFormat fmt{};
    fmt.width = 1;
    // Kind 5 compares with and appends a given string; kind 4 works from a terminator list. Each
    // case fills in the fields of one kind only.
    if (c.terminator != nullptr) {
      fmt.terminatorKind = 5;
      fmt.terminatorString = c.terminator;
      // strlen suits these strings because none of them contains a zero byte.
      fmt.terminatorLength = static_cast<int32_t>(std::strlen(c.terminator));
    } else {
      fmt.terminatorKind = 4;
      fmt.terminators = c.list;
      fmt.tablePresent = 1;
    }
    fmt.minimumLength = c.minimum;
    fmt.maximumLength = c.maximum;
    fmt.fillByte = '.';
    fmt.alignment = 1;
    RecLevelProcInfo t = target(kLevelOutputStream, &fmt);
    EXPECT_EQ(writeAll(vhoupfn(&source.info, &t, 1), source, t, record_, 4096), c.expected);
  }
}

// A target of lines ended by one line feed, within the lengths.
StreamOutputFormat lineTarget(int32_t minimum, int32_t maximum) {
  StreamOutputFormat fmt{};
  fmt.width = 1;
  fmt.terminatorKind = 5;
  // A string literal lives for the whole run, so the pointer stays valid in the returned copy.
  fmt.terminatorString = "\n";
  fmt.terminatorLength = 1;
  fmt.minimumLength = minimum;
  fmt.maximumLength = maximum;
  fmt.alignment = 1;
  return fmt;
}

// Lines ended by one terminator byte: records within the target's lengths are copied with the
// terminator behind them; one that already ends in it, one cut to the maximum and one padded to
// the minimum each take the long way, and the records after them too, whatever the buffer.
TEST_F(DirectWriterTest, LinesOfOneTerminatorByteAreCopiedAsTheGeneralWriterLaysThemOut) {
  // With minimum 2 and maximum 6, the lengths are judged without the terminator. The record that
  // is just a line feed therefore has no data and becomes "..\n", the same as the empty record.
  const std::vector<std::string> records = {"abc", "defg", "ab\n", "abcdefgh", "",
                                            "a",   "xyz",  "\n",   "klmnop"};
  const std::string expected = "abc\ndefg\nab\nabcdef\n..\na.\nxyz\n..\nklmnop\n";
  // 7 is exactly the longest line, six bytes and its terminator. 9 is filled to the last byte by
  // the first two lines, 4 + 5.
  for (int64_t bufferSize : {4096, 9, 7}) {
    SCOPED_TRACE(bufferSize);
    stats_ = OutputStatistics{};
    StoredSource source = StoredSource::variable(records);
    StreamOutputFormat fmt = lineTarget(2, 6);
    fmt.fillByte = '.';
    RecLevelProcInfo t = target(kLevelOutputStream, &fmt);
    EXPECT_EQ(writeAll(vhoupfn(&source.info, &t, 1), source, t, record_, bufferSize), expected);
    EXPECT_EQ(stats_.recordsWritten, 9);
    // 3 + 4 + 2 + 6 + 2 + 2 + 3 + 2 + 6: data and padding, without the nine terminators, whether
    // these were added or already there.
    EXPECT_EQ(stats_.bytesWritten, 30);
    EXPECT_EQ(stats_.largestLength, 6);
    EXPECT_EQ(stats_.recordsTruncated, 1);
    // The empty record, "a" and the lone line feed are the ones below the minimum.
    EXPECT_EQ(stats_.recordsPadded, 3);
  }
}

// The same lines from fixed records and from variable records behind a prefix: each form finds
// its records' data and lengths where the general writer does.
TEST_F(DirectWriterTest, LinesOfEveryRecordFormAreCopiedWhereTheirDataLies) {
  struct Case {
    const char* what;
    StoredSource source;
    std::string expected;
    double bytes;
  };
  // One record in each form already ends in a line feed, which is neither doubled nor counted:
  // "efg\n" adds 3 to the 15 bytes and "ghi\n" adds 3 to the 12.
  const std::vector<Case> cases = {
      {"fixed", StoredSource::fixed({"abcd", "efg\n", "hijk", "lmno"}),
       "abcd\nefg\nhijk\nlmno\n", 15},
      {"variable behind a prefix", StoredSource::variable({"abcd", "ef", "ghi\n", "jkl"}, 3),
       "abcd\nef\nghi\njkl\n", 12},
  };
  for (const Case& c : cases) {
    // 6 takes the longest line, 5 bytes with its terminator, so the writing stops and resumes
    // between lines.
    for (int64_t bufferSize : {4096, 6}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(bufferSize));
      stats_ = OutputStatistics{};
      // Copying the source copies its record pointers as they are, still leading into the strings
      // of the case; point() is called on the copy before it is used.
      StoredSource source = c.source;
      source.point();
      StreamOutputFormat fmt = lineTarget(1, 8);
      RecLevelProcInfo t = target(kLevelOutputStream, &fmt);
      EXPECT_EQ(writeAll(vhoupfn(&source.info, &t, 1), source, t, record_, bufferSize),
                c.expected);
      EXPECT_EQ(stats_.recordsWritten, 4);
      EXPECT_EQ(stats_.bytesWritten, c.bytes);
      EXPECT_EQ(stats_.largestLength, 4);
    }
  }
}

// Lines of every length up to a few vector moves and beyond, each stored in an allocation of
// its own exact size (so that the sanitizers see a byte read past a record) behind a prefix:
// every byte copied, the terminator behind each line, nothing written past the bytes free,
// whatever record a buffer ends in.
TEST_F(DirectWriterTest, LinesOfEveryLengthAreCopiedByteForByte) {
  std::mt19937 rng(7);
  std::vector<std::string> lines;
  std::string expected;
  int32_t longest = 0;
  double bytes = 0;
  for (int32_t length = 0; length <= 300; ++length) {
    std::string line(static_cast<size_t>(length), '\0');
    // Gives byte values 11 to 210, so a line feed never occurs and each line needs its terminator
    // added. Values above 127 are included.
    for (char& c : line) c = static_cast<char>('\n' + 1 + rng() % 200);
    lines.push_back(line);
    expected += line + "\n";
    longest = std::max(longest, length);
    bytes += length;
  }
  constexpr int32_t kPrefix = 3;
  StoredSource source = StoredSource::variable(lines, kPrefix);
  std::vector<std::vector<char>> exact;
  // A std::string keeps a zero byte behind its text and often spare room, which would hide a read
  // one byte too far. A vector built from the range has no such byte.
  for (const std::string& stored : source.stored) exact.emplace_back(stored.begin(), stored.end());
  // From here the source reads from exact, which must stay unchanged until the last write is done.
  for (size_t i = 0; i < exact.size(); ++i) source.pointers[i] = exact[i].data();
  // All lines with their terminators come to 45451 bytes and fit the first buffer at once. 302 is
  // one more than the longest line with its terminator, and 457 makes buffers end at other lines.
  for (int64_t bufferSize : {int64_t{1} << 16, int64_t{302}, int64_t{457}}) {
    SCOPED_TRACE(bufferSize);
    stats_ = OutputStatistics{};
    StreamOutputFormat fmt = lineTarget(0, 1000);
    RecLevelProcInfo t = target(kLevelOutputStream, &fmt);
    EXPECT_EQ(writeAll(vhoupfn(&source.info, &t, 1), source, t, record_, bufferSize), expected);
    EXPECT_EQ(stats_.recordsWritten, 301);
    EXPECT_EQ(stats_.bytesWritten, bytes);
    EXPECT_EQ(stats_.largestLength, longest);
  }
}

// Fixed records of each length where the moves change, written as lines: every byte and the
// terminator behind each record.
TEST_F(DirectWriterTest, FixedRecordsOfEveryLengthBecomeLinesByteForByte) {
  std::mt19937 rng(5);
  for (int32_t length : {1, 3, 4, 7, 8, 15, 16, 31, 32, 33, 63, 64, 65, 100, 128, 129, 200}) {
    SCOPED_TRACE(length);
    std::vector<std::string> records;
    std::string expected;
    for (int r = 0; r < 5; ++r) {
      std::string record(static_cast<size_t>(length), '\0');
      // Again no line feed can occur, so each record must gain exactly one byte.
      for (char& c : record) c = static_cast<char>('\n' + 1 + rng() % 200);
      records.push_back(record);
      expected += record + "\n";
    }
    StoredSource source = StoredSource::fixed(records);
    std::vector<std::vector<char>> exact;
    for (const std::string& stored : source.stored) exact.emplace_back(stored.begin(), stored.end());
    for (size_t i = 0; i < exact.size(); ++i) source.pointers[i] = exact[i].data();
    stats_ = OutputStatistics{};
    StreamOutputFormat fmt = lineTarget(0, 1000);
    RecLevelProcInfo t = target(kLevelOutputStream, &fmt);
    EXPECT_EQ(writeAll(vhoupfn(&source.info, &t, 1), source, t, record_, 4096), expected);
    EXPECT_EQ(stats_.recordsWritten, 5);
    EXPECT_EQ(stats_.largestLength, length);
  }
}

TEST_F(DirectWriterTest, WideStreamRecordsAreJudgedByWholeCharacters) {
  // UTF-16LE: each terminator is two bytes.
  TerminatorsOf utf16(bytesOf({10, 0, 11, 0, 12, 0, 13, 0, 27, 0}), 2);
  struct Case {
    std::string record, expected;
  };
  const std::string pair = bytesOf({13, 0, 10, 0});
  // In the last case the byte 10 is the upper half of one character, not a line feed of its own,
  // so the pair is still added. The form feed in the third case is a whole character from the list
  // and is kept as the terminator.
  const std::vector<Case> cases = {
      {bytesOf({'a', 0}), bytesOf({'a', 0}) + pair},
      {bytesOf({'a', 0}) + pair, bytesOf({'a', 0}) + pair},
      {bytesOf({'a', 0, 12, 0}), bytesOf({'a', 0, 12, 0})},
      {bytesOf({'a', 10}), bytesOf({'a', 10}) + pair},  // not a whole line feed character
  };
  for (const Case& c : cases) {
    StoredSource source = StoredSource::variable({c.record});
    StreamOutputFormat fmt{};
    fmt.terminatorKind = 4;
    fmt.terminators = &utf16.list;
    fmt.tablePresent = 1;
    fmt.width = 2;
    fmt.maximumLength = 100;
    fmt.alignment = 1;
    RecLevelProcInfo t = target(kLevelOutputStream, &fmt);
    EXPECT_EQ(writeAll(vhctosr, source, t, record_, 4096), c.expected);
  }
}

// The table holds the start of each record in the output. The buffer has ample room, so it is the
// three slots that end the batch, with two records left unconsumed.
TEST_F(DirectWriterTest, AnAddressTableStopsTheBatchWhenFull) {
  StoredSource source = StoredSource::fixed({"a", "b", "c", "d", "e"});
  TerminatorsOf ascii(bytesOf({10, 11, 12, 13, 27}), 1);
  StreamOutputFormat fmt{};
  fmt.terminatorKind = 4;
  fmt.terminators = &ascii.list;
  fmt.tablePresent = 1;
  fmt.width = 1;
  fmt.maximumLength = 10;
  fmt.alignment = 1;
  RecLevelProcInfo t = target(kLevelOutputStream, &fmt);
  char* slots[3] = {};
  RecordAddressTable table{slots, 3, 0, nullptr, 0, 0};
  Written w = writeOnce(vhctosr, source, t, record_, 4096, 0, nullptr, &table);
  EXPECT_EQ(w.consumed, 3);
  EXPECT_EQ(w.bytes, "a\r\nb\r\nc\r\n");
  EXPECT_EQ(table.count, 3);
  // "b" and its two terminator bytes lie between the two starts.
  EXPECT_EQ(slots[2] - slots[1], 3);  // each record's start
}

// The record length is applied after the separators are replaced. "a,b,cd" has 6 bytes but grows
// to 8 with "::", so it fills a length of 8 without padding and is cut at 7.
TEST_F(DirectWriterTest, SeparatorsAreReplacedWhenTheOutputsDiffer) {
  FieldSeparatorDescription comma{1, ",", 1, 0, 0, nullptr, nullptr};
  FieldSeparatorDescription tab{1, "\t", 1, 0, 0, nullptr, nullptr};
  FieldSeparatorDescription twoBytes{1, "::", 2, 0, 0, nullptr, nullptr};
  struct Case {
    FieldSeparatorDescription* out;
    int32_t length;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {&tab, 6, "a\tb\tcd"},
      {&twoBytes, 8, "a::b::cd"},
      {&twoBytes, 7, "a::b::c"},
  };
  for (const Case& c : cases) {
    StoredSource source = StoredSource::fixed({"a,b,cd"});
    source.info.fieldSeparator = &comma;
    FixedOutputFormat fmt{};
    fmt.recordLength = c.length;
    fmt.unblocked = 1;
    fmt.alignment = 1;
    fmt.fieldSeparator = c.out;
    RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
    EXPECT_EQ(writeAll(vhftofr, source, t, record_, 4096), c.expected);
  }
  // Covers all three cases: only the length of 7 gives a warning.
  EXPECT_EQ(messages(), (Messages{1860}));
}

TEST_F(DirectWriterTest, TheProcedureFollowsTheTargetAndWhetherItReformats) {
  StoredSource fixedSource = StoredSource::fixed({"a"});
  StoredSource variableSource = StoredSource::variable({"a"});
  FixedOutputFormat fixed{};
  VariableOutputFormat variable{};
  StreamOutputFormat stream{};
  RecLevelProcInfo f = target(kLevelOutputFixed, &fixed);
  RecLevelProcInfo v = target(kLevelOutputVariable, &variable);
  RecLevelProcInfo s = target(kLevelOutputStream, &stream);
  EXPECT_EQ(vhoupfn(&fixedSource.info, &f, 1), vhftofr);
  EXPECT_EQ(vhoupfn(&variableSource.info, &f, 1), vhmixed_to_fixed_writer);
  EXPECT_EQ(vhoupfn(&fixedSource.info, &v, 2), vhftovr);
  EXPECT_EQ(vhoupfn(&fixedSource.info, &s, 1), vhctosr);
  // The procedure has another signature, so its address is cast for comparison only; it is not
  // called here. The step through void (*)() is the usual way to keep compilers from warning about
  // casts between unlike function types.
  EXPECT_EQ(vhoupfn(&fixedSource.info, &s, kOutputChoiceCallerFetch),
            reinterpret_cast<OutputRecordProcedure>(reinterpret_cast<void (*)()>(&vhrfmr1)));
  int chain = 0;
  // Any non-null chain will do, since only the choice is tested and nothing is written. For the
  // variable target a leading length alone is enough to select the reformatting procedure.
  fixed.derivedChain = &chain;
  stream.derivedChain = &chain;
  variable.leadingLength = 2;
  EXPECT_EQ(vhoupfn(&fixedSource.info, &f, 1), vhrfmrf);
  EXPECT_EQ(vhoupfn(&variableSource.info, &s, 1), vhrfmrs);
  EXPECT_EQ(vhoupfn(&fixedSource.info, &v, 1), vhrfmrv);
}

}  // namespace

namespace {

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lines of varied lengths written as fixed records padded with blanks and cut to the record
// length give what "dd conv=block" makes of the same lines, and count the cut records as dd does.
TEST_F(DirectWriterTest, LinesBecomeFixedRecordsAsDdBlocksThem) {
  std::mt19937 random(7);
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    std::string line;
    // Lengths run from 0 to 24 around the record length of 12, so the input has lines to pad,
    // lines to cut and lines that may fit exactly.
    const int length = static_cast<int>(random() % 25);
    for (int k = 0; k < length; ++k) line.push_back(static_cast<char>('a' + random() % 26));
    lines.push_back(line);
    text += line + "\n";
  }
  const std::string in = dir_ + "/lines", out = dir_ + "/blocked", err = dir_ + "/dd.err";
  std::ofstream(in, std::ios::binary) << text;
  // dd reports in English under the C locale.
  const std::string command = "LC_ALL=C dd if='" + in + "' of='" + out +
                              "' cbs=12 conv=block status=noxfer 2>'" + err + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  StoredSource source = StoredSource::variable(lines);
  FixedOutputFormat fmt{};
  fmt.recordLength = 12;
  fmt.fillByte = ' ';
  fmt.unblocked = 1;
  fmt.alignment = 1;
  RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
  vhmsgctl_set_warning_limit(0);  // every record is padded or cut: no need to print them
  // Compared as a plain condition, so a mismatch does not print two texts of 24000 bytes.
  EXPECT_TRUE(writeAll(vhoupfn(&source.info, &t, 1), source, t, record_, 4096) == readAll(out));
  const std::string report = readAll(err);
  // The counter is a floating-point number; without the cast to_string would add decimals that
  // dd's report does not have.
  const std::string truncated = std::to_string(static_cast<long>(stats_.recordsTruncated)) +
                                " truncated record";
  EXPECT_NE(report.find(truncated), std::string::npos) << report;
}

}  // namespace

namespace {

// Variable input of lengths 3, 10 and 6 into a fixed output of 6: padded, truncated, as it is,
// and each counted once.
TEST_F(DirectWriterTest, MixedInputIntoAFixedOutputDecidesPerRecord) {
  StoredSource source = StoredSource::variable({"abc", "0123456789", "uvwxyz"});
  FixedOutputFormat fmt{};
  fmt.recordLength = 6;
  fmt.fillByte = '.';
  fmt.unblocked = 1;
  fmt.alignment = 1;
  RecLevelProcInfo t = target(kLevelOutputFixed, &fmt);
  ASSERT_EQ(vhoupfn(&source.info, &t, 1), vhmixed_to_fixed_writer);
  EXPECT_EQ(writeAll(vhmixed_to_fixed_writer, source, t, record_, 4096), "abc...012345uvwxyz");
  // In input order: the 3-byte record is padded first, then the 10-byte one is cut. The 6-byte
  // record fits and logs nothing.
  EXPECT_EQ(messages(), (Messages{279, 1860}));
  EXPECT_EQ(stats_.recordsWritten, 3);
  EXPECT_EQ(stats_.recordsPadded, 1);
  EXPECT_EQ(stats_.recordsTruncated, 1);
  EXPECT_EQ(stats_.bytesWritten, 18);
}

// vhsign_class stores the character it was given whether or not it counts as a sign; the return
// value alone tells the two apart.
TEST_F(DirectWriterTest, SignHelpers) {
  char sign = 0;
  EXPECT_EQ(vhsign_class('-', &sign), 1);
  EXPECT_EQ(sign, '-');
  EXPECT_EQ(vhsign_class('7', &sign), 0);
  EXPECT_EQ(sign, '7');
  struct Case {
    char sign;
    const char* digits;
    int valid;
    char after;
  };
  // A blank sign is turned into '+'. An unknown sign such as '*' fails even with good digits, a
  // bad digit fails even with a good sign, and both leave the sign as it was. No digits at all
  // count as valid.
  const Case cases[] = {{' ', "0123", 1, '+'}, {'-', "99", 1, '-'}, {'*', "1", 0, '*'},
                        {'+', "1a", 0, '+'}, {' ', "", 1, '+'}};
  for (const Case& c : cases) {
    // The helper may change the sign through the pointer, and the case table is const, so it works
    // on a copy.
    char s = c.sign;
    EXPECT_EQ(vhsigned_digits_valid(&s, c.digits, static_cast<int32_t>(std::strlen(c.digits))),
              c.valid)
        << c.digits;
    EXPECT_EQ(s, c.after) << c.digits;
  }
}

}  // namespace
