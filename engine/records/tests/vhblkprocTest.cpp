/*
 * Cuts in-memory input buffers into tables of record addresses with the fixed and variable block
 * procedures, then checks the entries, counters, cursors and messages. Each test builds its bytes
 * with the two helpers or by hand, describes them in a format structure, and passes that with its
 * counters through a RecLevelProcInfo. The counts and cursors are passed by address and work both
 * ways: a count goes in as the room in the table and comes back as the entries made, so it must be
 * set again before another call. The last test runs the fixed procedure through the block driver,
 * which resumes where a full table stopped it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/definitions/tests/CheckMessages.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/tests/RecordCutter.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"
#include "engine/records/vhiobfov.h"

namespace TALVANE_UNITY_ID {

class BlockProcedures : public CheckMessagesTest {};

// Builds the two-byte length word of a variable record, high byte first: be16(7) gives the bytes 0
// and 7. Only the low 16 bits of the value survive.
std::string be16(int value) {
  return std::string{static_cast<char>((value >> 8) & 0xff), static_cast<char>(value & 0xff)};
}

// blocks of perBlock fixed 100-byte records, each starting with its number over all blocks and
// filled with '.', every block ended by a tail of '#' bytes.
std::string fixedBlocks(int blocks, int perBlock, int tail) {
  // A block takes perBlock * 100 + tail bytes, and that sum has to equal the blockSize a test
  // sets, or the cuts drift off the record starts. Here 40 records and a tail of 96 make 4096, and
  // 10 records and a tail of 24 make 1024.
  std::string input;
  for (int block = 0; block < blocks; ++block) {
    for (int i = 0; i < perBlock; ++i) {
      std::string rec = std::to_string(block * perBlock + i);
      rec.resize(100, '.');
      input += rec;
    }
    input += std::string(static_cast<size_t>(tail), '#');
  }
  return input;
}

TEST_F(BlockProcedures, FixedBlocksBecomeEntriesWithoutTheirTails) {
  std::string input = fixedBlocks(2, 40, 96);
  FixedInputFormat format{};
  format.recordLength = 100;
  format.blockSize = 4096;
  format.alignment = 1;
  // The two blocks hold 80 records; skipping two leaves 78 entries, the first of them record 2.
  format.recordsToSkip = 2;
  InputCounters counters{};
  RecLevelProcInfo info{kLevelInputFixed, &format, &counters, nullptr, nullptr, 0, nullptr, nullptr};
  RecordSetInfo set{};
  std::vector<unsigned char*> table(100);
  char* cursor = input.data();
  int32_t count = 100;
  int32_t nullKey = 0;
  FilePosition position{1, 1};
  vh_cut_fixed_block(&position, &info, &set, nullptr, nullptr,
                     static_cast<int64_t>(input.size()), table.data(), &cursor, &count, &nullKey);
  ASSERT_EQ(count, 78);
  for (int i = 0; i < count; ++i) {
    // Only as many characters as the number has digits are compared, because a one-digit number is
    // followed by the '.' filler.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(table[i]), 2).substr(0, std::to_string(i + 2).size()),
              std::to_string(i + 2))
        << i;
  }
  // The cursor also passes the last block's tail, although no entry comes from it.
  EXPECT_EQ(cursor, input.data() + input.size());
  EXPECT_EQ(counters.recordsRead, 78.0);
}

// A skip longer than one buffer (and than the room of one cut) is carried to the next buffer;
// skipped records and the tail of their block move no counter.
TEST_F(BlockProcedures, FixedSkipCarriesAcrossBuffers) {
  std::string input = fixedBlocks(2, 10, 24);
  FixedInputFormat format{};
  format.recordLength = 100;
  format.blockSize = 1024;
  format.alignment = 1;
  // The procedure counts this field down as it skips, so the format must outlive both buffers. The
  // first buffer uses up 10 of the 13 and leaves 3; the second skips records 10 to 12 and starts
  // at 13.
  format.recordsToSkip = 13;
  InputCounters counters{};
  RecLevelProcInfo info{kLevelInputFixed, &format, &counters, nullptr, nullptr, 0, nullptr, nullptr};
  RecordSetInfo set{};
  std::vector<unsigned char*> table(4);
  struct Buffer {
    size_t start;
    FilePosition position;
    int32_t made;
    std::vector<std::string> firsts;
    double recordsRead;
    int32_t skipLeft;
  };
  // The second buffer still has seven records after the skip, but the table has room for four, so
  // it ends at record 16. The counters are shared by both passes, and the 4.0 is a running total.
  const Buffer buffers[] = {{0, {1, 1}, 0, {}, 0.0, 3},
                            {1024, {3, 1}, 4, {"13", "14", "15", "16"}, 4.0, 0}};
  for (const Buffer& b : buffers) {
    char* cursor = input.data() + b.start;
    int32_t count = static_cast<int32_t>(table.size());
    int32_t nullKey = 0;
    FilePosition position = b.position;
    vh_cut_fixed_block(&position, &info, &set, nullptr, nullptr, 1024, table.data(), &cursor,
                       &count, &nullKey);
    ASSERT_EQ(count, b.made) << b.start;
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(table[i]), 2), b.firsts[i]) << b.start;
    }
    EXPECT_EQ(counters.recordsRead, b.recordsRead) << b.start;
    EXPECT_EQ(format.recordsToSkip, b.skipLeft) << b.start;
  }
}

// Variable records straight into entries: too short for a numeric key (189), shorter than the
// key (copied and padded into the short-record area), and long enough (left in place).
TEST_F(BlockProcedures, VariableBlocksKeepShortRecordsApart) {
  RecordProcessingDescriptor processing{};
  // With a key of 6 bytes and a numeric minimum of 3, the data lengths 2, 4 and 8 below each take
  // a different path: discarded, copied to the short-record area, left in the input.
  processing.keyLength = 6;
  RecordSetInfo set{};
  set.processing = &processing;
  set.padByte = '_';
  set.numericKeyMinimum = 3;
  VariableInputFormat format{};
  format.headerSize = 2;
  format.maxLength = 100;
  format.unblocked = 1;
  format.alignment = 1;
  InputCounters counters{};
  RecLevelProcInfo info{kLevelInputVariable, &format, &counters, nullptr, nullptr, 0, nullptr,
                        nullptr};
  RecordInstance record{};
  record.sourceName = "v";
  record.sourceNameLength = 1;
  std::string input = be16(2) + "ab" + be16(4) + "abcd" + be16(8) + "abcdefgh";
  std::vector<unsigned char*> table(10);
  std::vector<unsigned char*> shortTable(10);
  std::vector<char> shortArea(64);
  char* cursor = input.data();
  char* shortCursor = shortArea.data();
  int32_t count = 10;
  int32_t shortCount = 10;
  int64_t consumed = 0;
  FilePosition position{1, 1};
  const int result = vhbk1vb(&position, &info, &set, &record, nullptr,
                             static_cast<int64_t>(input.size()), 64, table.data(), &cursor,
                             &shortCursor, &count, shortTable.data(), &shortCount, &consumed);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(consumed, static_cast<int64_t>(input.size()));
  ASSERT_EQ(count, 1);
  ASSERT_EQ(shortCount, 1);
  // An entry addresses the record's length word, not its data.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(table[0]), 10), be16(8) + "abcdefgh");
  // Padding fills the data up to the 6 key bytes, but the length word still says 4.
  EXPECT_EQ(std::string(shortArea.data(), 8), be16(4) + "abcd__");
  EXPECT_EQ(messages(), std::vector<int>{189});
  EXPECT_EQ(counters.recordsDiscarded, 1.0);
  // Kept records are counted over both tables, one long and one short.
  EXPECT_EQ(counters.recordsKept, 2.0);

  // A short-record area without room stops the procedure with 2, the record left unconsumed.
  std::string again = be16(4) + "wxyz";
  cursor = again.data();
  shortCursor = shortArea.data();
  count = 10;
  shortCount = 10;
  // The padded record needs 8 bytes, a 2-byte length word and 6 of key, so an area of 7 is one too
  // small.
  EXPECT_EQ(vhbk1vb(&position, &info, &set, &record, nullptr, 6, 7, table.data(), &cursor,
                    &shortCursor, &count, shortTable.data(), &shortCount, &consumed),
            2);
  EXPECT_EQ(consumed, 0);
}

// Both variable procedures report a too-short record with its data length, not its header value.
TEST_F(BlockProcedures, ShortRecordMessagesGiveTheDataLength) {
  VariableInputFormat format{};
  format.headerSize = 4;
  // The header value includes the 4 header bytes, so the 7 below means 3 bytes of data, under the
  // minimum of 5. The "zz" only fills the rest of the header.
  format.countedHeaderBytes = 4;
  format.maxLength = 100;
  format.minLength = 5;
  format.unblocked = 1;
  format.alignment = 1;
  const std::string input = be16(7) + "zz" + "abc";
  CutResult cut = cutRecords(vhbrrfv, kLevelInputVariable, &format, input, 64, Delivered::LengthWord);
  EXPECT_TRUE(cut.records.empty());
  const std::string fromCut = logText();

  RecordProcessingDescriptor processing{};
  RecordSetInfo set{};
  set.processing = &processing;
  InputCounters counters{};
  RecLevelProcInfo info{kLevelInputVariable, &format, &counters, nullptr, nullptr, 0, nullptr,
                        nullptr};
  RecordInstance record{};
  record.sourceName = "input";
  record.sourceNameLength = 5;
  std::string bytes = input;
  std::vector<unsigned char*> table(4);
  char* cursor = bytes.data();
  // No short-record area is supplied: the record is dropped for its length, and the key length of
  // zero makes no record shorter than the key.
  char* shortCursor = nullptr;
  int32_t count = 4;
  int32_t shortCount = 0;
  int64_t consumed = 0;
  FilePosition position{1, 1};
  vhbk1vb(&position, &info, &set, &record, nullptr, static_cast<int64_t>(bytes.size()), 0,
          table.data(), &cursor, &shortCursor, &count, nullptr, &shortCount, &consumed);
  const std::string fromBlock = logText();
  EXPECT_NE(fromCut.find("(length 3)"), std::string::npos) << fromCut;
  EXPECT_NE(fromBlock.find("(length 3)"), std::string::npos) << fromBlock;
}

TEST_F(BlockProcedures, BlockDriverStopsWhenTheTableIsFullAndGoesOn) {
  std::string input;
  for (int i = 0; i < 10; ++i) input += std::string(9, static_cast<char>('a' + i)) + "\n";
  input += "tail";  // a partial record at the end of the input
  FixedInputFormat format{};
  format.recordLength = 10;
  format.unblocked = 1;
  format.alignment = 1;
  InputCounters counters{};
  RecLevelProcInfo info{kLevelInputFixed, &format, &counters, nullptr, nullptr, 0, nullptr, nullptr};
  InputContext context{&info, nullptr, 0, nullptr, nullptr};
  RecordInstance record{};
  record.sourceName = "f";
  record.sourceNameLength = 1;
  RecordSetInfo set{};
  std::vector<KeyAddress> table(4);
  RecordStorageArea area{};
  area.tableStart = table.data();
  area.tableCapacity = 4;
  InputRange range{input.data(), static_cast<int64_t>(input.size())};
  FilePosition position{1, 1};
  std::string seen;
  // Each round empties the table, while the range, position and context carry over so that the
  // next call continues in the input. Ten records need at least three rounds with four slots; the
  // limit of five keeps a driver that never reports the end from looping forever.
  for (int round = 0; round < 5; ++round) {
    area.tableCursor = table.data();
    area.entryCount = 0;
    const int full = vhiobfov_run_block(&position, &context, &record, &set, vh_cut_fixed_block,
                                        &range, &area, 1);
    for (int32_t i = 0; i < area.entryCount; ++i) seen += static_cast<char>(table[i][0]);
    if (full == 0) break;
  }
  EXPECT_EQ(seen, "abcdefghij");
  // The four bytes of the partial record are used up as well, yet they give no entry and are not
  // counted as a record; message 985 is their only trace.
  EXPECT_EQ(range.available, 0);
  EXPECT_EQ(context.recordsRead, 10.0);
  EXPECT_EQ(messages(), std::vector<int>{985});
}

}  // namespace TALVANE_UNITY_ID
