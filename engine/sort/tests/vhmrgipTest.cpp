// The direct merge over the inputs' own blocks: fixed records of several files merged on a
// 3-byte key with one-block reads and tiny output blocks, so that every input refills its block
// many times and equal keys meet across blocks, inputs and output blocks. The stable merge of
// sorted inputs is the stable sort of their concatenation in input order, which the tests use as
// the expectation.
#include "engine/sort/vhmrgip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/sort/vhmemroom.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhfinst.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/tests/EngineFileFixture.h"
#include "engine/sort/vhbfral.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhmrgrd.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhsrtpln.h"

namespace TALVANE_UNITY_ID {

constexpr int32_t kLength = 8;
constexpr int kMsgOutOfSequence = 66;

std::string key(const std::string& record) { return record.substr(0, 3); }

class DirectMergeTest : public EngineFileTest {
 protected:
  // One input of fixed records: its file, record-level information and record instance.
  struct Input {
    FixedInputFormat format{};
    InputCounters counters{};
    RecLevelProcInfo info{};
    RecordInstance record{};
    // With lines_: lines ended by a newline, each at most length_ bytes.
    StreamInputFormat stream{};
    OverlongRecordCarry carry{};
    TerminatorList terminators{};
  };

  // Merges the files (each the concatenation of its records) with the given switches and
  // answers the records in the order the merge gave them.
  std::vector<std::string> merge(const std::vector<std::vector<std::string>>& files,
                                 int32_t removeDuplicates, int32_t sequenceCheck,
                                 int32_t outputRecords, MergeApplicationPlan* planned = nullptr,
                                 const std::function<void(const DirectMerge&)>& atEnd = nullptr) {
    inputs_.assign(files.size(), Input{});
    std::vector<FileInputList*> lists;
    for (size_t f = 0; f < files.size(); ++f) {
      std::string bytes;
      for (const std::string& r : files[f]) bytes += lines_ ? r + "\n" : r;
      const std::string name = path("in" + std::to_string(f));
      writeFile(name, bytes);
      Input& in = inputs_[f];
      in.format.recordLength = length_;
      in.format.alignment = 1;
      in.info.code = kLevelInputFixed;
      in.info.format = &in.format;
      if (lines_) {
        static const uint8_t lf = '\n';
        in.terminators.entries = &lf;
        in.terminators.count = 1;
        in.terminators.table['\n'] = 1;
        in.stream.terminatorKind = 4;
        in.stream.maxLength = length_;
        in.stream.carry = &in.carry;
        in.stream.alignment = 1;
        in.stream.width = 1;
        in.stream.terminators = &in.terminators;
        in.info.code = kLevelInputStream;
        in.info.format = &in.stream;
      }
      in.info.counters = &in.counters;
      in.info.inputRecordProcedure = reinterpret_cast<void*>(vhrtbfn(&in.info));
      const char* names[1] = {name.c_str()};
      FileInputList* list = vh_new_file_input_list(names, 1);
      list->entries[0].recordLevel = &in.info;
      in.record.sourceName = list->entries[0].name;
      in.record.sourceNameLength = static_cast<int32_t>(name.size());
      list->entries[0].record = &in.record;
      list->entries[0].recordPosition = FilePosition{1, 1};
      lists.push_back(list);
    }
    KeyPart part{};
    part.kind = lines_ ? kKeyBytesToEnd : kKeyBytes;
    part.length = keyLength_;
    part.descending = descending_;
    const int32_t variable = lines_ ? 1 : 0;
    KeyCompareContext* context = vh_sort_core_context(&part, 1, variable, length_, ' ');
    // As the merge application sets it: a part up to the record's end counts the bytes after
    // the 2-byte length.
    if (lines_) context->lengthAdjustment = 2;
    MergeApplicationPlan plan{};
    // Without a plan of the caller's no memory is planned: one block per read, many refills.
    plan.memory = planned == nullptr ? 0 : int64_t{1} << 30;
    plan.percent = 100;
    plan.outputRecords = outputRecords;
    DirectMerge m{};
    vhusmin(&m, lists.data(), static_cast<int32_t>(lists.size()), variable, length_,
                          context, removeDuplicates, sequenceCheck, &plan);
    std::vector<std::string> out;
    for (;;) {
      const int32_t state = vhmrgss_direct_step(&m);
      EXPECT_LE(m.outCount, outputRecords);
      for (int32_t i = 0; i < m.outCount; ++i) {
        const auto* r = reinterpret_cast<const unsigned char*>(m.out[i]);
        if (lines_) {
          out.emplace_back(m.out[i] + 2, static_cast<size_t>(r[0] << 8 | r[1]));
        } else {
          out.emplace_back(m.out[i], length_);
        }
      }
      if (state == kDirectMergeDone) break;
    }
    if (atEnd) atEnd(m);
    vh_direct_merge_end(&m);
    if (planned != nullptr) *planned = plan;
    return out;
  }

  // Sorted files of records whose keys come from a pool of 8, each record naming its file and
  // its place (and filled with dots up to a longer length).
  static std::vector<std::vector<std::string>> sortedFiles(const std::vector<int>& counts,
                                                           int32_t length = kLength) {
    std::vector<std::vector<std::string>> files;
    std::mt19937 rng(11);
    for (size_t f = 0; f < counts.size(); ++f) {
      std::vector<std::string> records;
      for (int r = 0; r < counts[f]; ++r) {
        std::string record(3, 'a');
        for (char& c : record) c = static_cast<char>('a' + rng() % 2);
        char tail[8];
        std::snprintf(tail, sizeof tail, "%c%04d", static_cast<char>('0' + f), r % 10000);
        records.push_back(record + tail + std::string(static_cast<size_t>(length - kLength), '.'));
      }
      std::stable_sort(records.begin(), records.end(),
                       [](const std::string& x, const std::string& y) { return key(x) < key(y); });
      files.push_back(records);
    }
    return files;
  }

  static std::vector<std::string> stableMerge(const std::vector<std::vector<std::string>>& files) {
    std::vector<std::string> all;
    for (const auto& f : files) all.insert(all.end(), f.begin(), f.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const std::string& x, const std::string& y) { return key(x) < key(y); });
    return all;
  }

  std::vector<Input> inputs_;
  int32_t length_ = kLength;  // of the records merge() reads
  int32_t keyLength_ = 3;     // of the key in front of them
  int32_t descending_ = 0;
  bool lines_ = false;        // the inputs are lines, merged on bytes up to each line's end
};

TEST_F(DirectMergeTest, EqualKeysComeOutInInputOrderAcrossRefillsAndOutputBlocks) {
  // Three inputs of a few blocks each, one empty, one of a single record.
  const auto files = sortedFiles({3000, 0, 1, 2200});
  for (int32_t outputRecords : {1, 7, 4096}) {
    SCOPED_TRACE(outputRecords);
    EXPECT_EQ(merge(files, 0, 0, outputRecords), stableMerge(files));
  }
}

// Each merge input has its entry in the reader table: the refills after the first block count
// every other record of the input, and an input read to its end is closed and ended.
TEST_F(DirectMergeTest, TheReaderTableCountsEachInputsRefillsToItsEnd) {
  const std::vector<int> counts = {3000, 0, 1, 2200};
  const auto files = sortedFiles(counts);
  int32_t refilled = 0;
  const auto out = merge(files, 0, 0, 7, nullptr, [&](const DirectMerge& m) {
    ASSERT_NE(m.tables, nullptr);
    for (size_t i = 0; i < counts.size(); ++i) {
      const MergeInputEntry& e = m.tables[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(e.sourceCount, 1);
      EXPECT_EQ(e.sourceKind, kMergeInputFiles);
      EXPECT_EQ(e.reader, &m.inputs[i]);
      ASSERT_NE(e.sources, nullptr);
      EXPECT_EQ(e.sources[0].input, &e);
      EXPECT_EQ(e.sources[0].state, 1);
      EXPECT_EQ(e.sources[0].source, &e.inputNode->entries[0]);
      if (int64_t{counts[i]} * kLength > vh_block_size()) {
        // Longer than one read: refilled until it ended.
        EXPECT_EQ(e.state, kMergeInputEnded);
        EXPECT_GT(e.blocksRead, 0);
        EXPECT_EQ(e.sources[0].source->open, 0);
        ++refilled;
      }
      // What the first block did not hold came through the refills.
      EXPECT_LE(e.recordsRead, counts[i]);
    }
  });
  EXPECT_EQ(refilled, 2);
  EXPECT_EQ(out, stableMerge(files));
}

TEST_F(DirectMergeTest, DuplicateRemovalKeepsTheFirstRecordOfEveryKeyAcrossBlocks) {
  const auto files = sortedFiles({2500, 1800, 2100});
  std::vector<std::string> expected;
  for (const std::string& r : stableMerge(files)) {
    if (expected.empty() || key(expected.back()) != key(r)) expected.push_back(r);
  }
  for (int32_t outputRecords : {1, 3, 4096}) {
    SCOPED_TRACE(outputRecords);
    EXPECT_EQ(merge(files, 1, 0, outputRecords), expected);
  }
}

// Records of 11 bytes do not divide a read: every read ends inside a record, whose start waits in
// front of the next read while the records of that read are handed on. The records that lie whole
// in a read are handed on where they were read; the ones begun in the read before must come out
// whole too, with and without duplicate removal (which keeps a copy of the last record handed on).
TEST_F(DirectMergeTest, RecordsSplitAcrossReadsComeOutWhole) {
  length_ = 11;
  ASSERT_NE(vh_block_size() % length_, 0);
  const auto files = sortedFiles({3000, 1, 2200, 2900}, length_);
  std::vector<std::string> firstOfEachKey;
  for (const std::string& r : stableMerge(files)) {
    if (firstOfEachKey.empty() || key(firstOfEachKey.back()) != key(r)) firstOfEachKey.push_back(r);
  }
  struct Case {
    int32_t removeDuplicates;
    int32_t outputRecords;
    std::vector<std::string> expected;
  };
  const Case cases[] = {{0, 1, stableMerge(files)},
                        {0, 7, stableMerge(files)},
                        {0, 4096, stableMerge(files)},
                        {1, 1, firstOfEachKey},
                        {1, 4096, firstOfEachKey}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.removeDuplicates << " " << c.outputRecords);
    EXPECT_EQ(merge(files, c.removeDuplicates, 0, c.outputRecords), c.expected);
  }
}

TEST_F(DirectMergeTest, SequenceCheckNamesTheInputThatStepsBackAcrossARefill) {
  // The second input descends exactly where its first block ends.
  const int32_t perBlock = vh_block_size() / kLength;
  std::vector<std::string> second(static_cast<size_t>(perBlock), "bbb00001");
  second.push_back("aaa00002");
  const std::vector<std::vector<std::string>> files = {{"aaa00003", "ccc00004"}, second};
  const int mode = vhperr_get_message_mode();
  vhperr_set_message_mode(2);  // the first record error ends the run
  EXPECT_EQ(raisedMessageNumber([&] { merge(files, 0, 1, 4096); }), kMsgOutOfSequence);
  vhperr_set_message_mode(mode);
  // Without the check the records merge as they come.
  EXPECT_EQ(merge(files, 0, 0, 4096).size(), second.size() + 2);
}

// A key of 10 bytes whose first 8 (the number most comparisons decide by) are mostly the same,
// often all 0xFF ascending or all zero descending, which is also the number of an input that has
// ended: ties of those numbers are left to the whole key, and an ended input never goes before a
// record. Inputs of different lengths end at different times.
TEST_F(DirectMergeTest, LeadingBytesThatTieOrMatchAnEndedInputLeaveTheOrderToTheWholeKey) {
  length_ = 16;
  keyLength_ = 10;
  const std::string high(8, '\xff');
  const std::string low(8, '\0');
  struct Case {
    int32_t descending;
    std::vector<std::string> fronts;  // the key's first 8 bytes
  };
  const Case cases[] = {{0, {high, std::string(8, 'a'), std::string(7, '\xff') + "a"}},
                        {1, {low, std::string(8, 'b'), std::string(7, '\0') + "b"}}};
  const char ends[] = {'0', '1', '\xff', '\0'};
  for (const Case& c : cases) {
    descending_ = c.descending;
    auto order = [&](const std::string& x, const std::string& y) {
      const std::string a = x.substr(0, 10);
      const std::string b = y.substr(0, 10);
      return c.descending != 0 ? b < a : a < b;
    };
    std::mt19937 rng(5);
    std::vector<std::vector<std::string>> files;
    for (int count : {1500, 3, 0, 800, 2000}) {
      std::vector<std::string> records;
      for (int r = 0; r < count; ++r) {
        char tail[8];
        std::snprintf(tail, sizeof tail, "%c%05d", static_cast<char>('0' + files.size()), r);
        std::string record = c.fronts[rng() % c.fronts.size()];
        record += ends[rng() % 4];
        record += ends[rng() % 4];
        records.push_back(record + tail);
      }
      std::stable_sort(records.begin(), records.end(), order);
      files.push_back(records);
    }
    std::vector<std::string> expected;
    for (const auto& f : files) expected.insert(expected.end(), f.begin(), f.end());
    std::stable_sort(expected.begin(), expected.end(), order);
    // With the sequence check and without it (the plain loop, which keeps its own tree).
    for (int32_t check : {1, 0}) {
      for (int32_t outputRecords : {7, 4096}) {
        SCOPED_TRACE(testing::Message() << c.descending << " " << check << " " << outputRecords);
        EXPECT_EQ(merge(files, 0, check, outputRecords), expected);
      }
    }
  }
}

// Lines of 0 to 13 bytes merged on a 10-byte key up to each line's end: the bytes a line lacks
// count as the pad byte (a blank), so "aa" ties "aa " and "aa  ", goes after "aa\t" and before
// "aaa". The first 8 bytes (the number most comparisons decide by) are mostly the same, and
// many lines end inside them. Against the stable sort of the inputs' lines by the padded key.
TEST_F(DirectMergeTest, LinesShorterThanTheKeyCompareAsIfPaddedWithBlanks) {
  lines_ = true;
  length_ = 13;
  keyLength_ = 10;
  const char alphabet[] = {'\t', ' ', 'a'};
  auto padded = [&](const std::string& x) {
    std::string key = x.substr(0, 10);
    key.resize(10, ' ');
    return key;
  };
  for (int32_t descending : {0, 1}) {
    descending_ = descending;
    auto order = [&](const std::string& x, const std::string& y) {
      return descending != 0 ? padded(y) < padded(x) : padded(x) < padded(y);
    };
    std::mt19937 rng(17);
    std::vector<std::vector<std::string>> files;
    for (int count : {2500, 1, 0, 1800, 3100}) {
      std::vector<std::string> lines;
      for (int r = 0; r < count; ++r) {
        std::string line(rng() % 14, 'a');
        for (size_t i = 0; i < line.size(); ++i) {
          if (i >= 6 || rng() % 10 == 0) line[i] = alphabet[rng() % 3];
        }
        lines.push_back(line);
      }
      std::stable_sort(lines.begin(), lines.end(), order);
      files.push_back(lines);
    }
    std::vector<std::string> expected;
    for (const auto& f : files) expected.insert(expected.end(), f.begin(), f.end());
    std::stable_sort(expected.begin(), expected.end(), order);
    for (int32_t outputRecords : {7, 4096}) {
      SCOPED_TRACE(testing::Message() << descending << " " << outputRecords);
      EXPECT_EQ(merge(files, 0, 1, outputRecords), expected);
    }
  }
}

// The sequence check of the next record of a block: a step back in the first 8 bytes of the key
// and one in its last bytes (the first 8 the same) are both found, each where it lies.
TEST_F(DirectMergeTest, SequenceCheckFindsAStepBackWhereverInTheKeyItLies) {
  length_ = 16;
  keyLength_ = 10;
  struct Case {
    const char* earlier;
    const char* later;
    bool outOfSequence;
  };
  const Case cases[] = {{"bbbbbbbbbb", "abbbbbbbbb", true},
                        {"bbbbbbbbbb", "bbbbbbbbba", true},
                        {"bbbbbbbb\xff\xff", "bbbbbbbb\xff\xfe", true},
                        {"bbbbbbbbba", "bbbbbbbbbb", false},
                        {"bbbbbbbbbb", "bbbbbbbbbb", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.earlier << " " << c.later);
    const std::vector<std::vector<std::string>> files = {
        {std::string(c.earlier) + "000001", std::string(c.later) + "000002"},
        {std::string("aaaaaaaaaa") + "100001"}};
    const int mode = vhperr_get_message_mode();
    vhperr_set_message_mode(2);  // the first record error ends the run
    const int raised = raisedMessageNumber([&] { merge(files, 0, 1, 4096); });
    vhperr_set_message_mode(mode);
    EXPECT_EQ(raised, c.outOfSequence ? kMsgOutOfSequence : 0);
  }
}

TEST_F(DirectMergeTest, BuffersSmallerThanPlannedReplanWithALowerShare) {
  const auto files = sortedFiles({3000, 2000});
  // Reads of 4 MiB cannot be had, 3 MiB can.
  vhbfral_set_test_limits(int64_t{3} << 20, 0);
  MergeApplicationPlan plan{};
  EXPECT_EQ(merge(files, 0, 0, 4096, &plan), stableMerge(files));
  vhbfral_set_test_limits(0, 0);
  // The plan that stood was made again with a lower share.
  EXPECT_LT(plan.percent, 100);
  EXPECT_LT(plan.inputBuffer, int64_t{3} << 20);
  EXPECT_EQ(plan.inputBuffer % vh_block_size(), 0);
}

TEST_F(DirectMergeTest, ThePlansReadsShrinkToTheBudgetInWholeBlocks) {
  struct Case {
    int32_t percent;
    int32_t inputs;
    int64_t memory;
    bool preferred;  // every input gets the preferred 4 MiB read
  };
  const Case cases[] = {
      {100, 2, int64_t{1} << 30, true},
      {100, 100, int64_t{64} << 20, false},
      {50, 2, int64_t{16} << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputs);
    MergeApplicationPlan plan{};
    vh_plan_merge_copy_buffers(c.percent, c.inputs, c.memory, 100, &plan);
    EXPECT_EQ(plan.inputBuffer % vh_block_size(), 0);
    EXPECT_GE(plan.inputBuffer, vh_block_size());
    if (c.preferred) {
      EXPECT_EQ(plan.inputBuffer, int64_t{4} << 20);
    } else {
      EXPECT_LT(plan.inputBuffer, int64_t{4} << 20);
      EXPECT_LE(plan.need, c.memory / 100 * c.percent);
    }
  }
}

// Three file inputs, two of them compressed: the plan holds decompression memory for the two
// compressed inputs read at once, with 2 MiB buffers while the budget allows and the smallest
// buffers when it is short; the reads shrink by what the decompression takes.
TEST_F(DirectMergeTest, CompressedInputsAddTheirDecompressionToThePlan) {
  FileSourcePart parts[3] = {};
  SourceSpecification specs[3] = {};
  InputEntry entries[3] = {};
  PerSourceRecord records[3] = {};
  for (int i = 0; i < 3; ++i) {
    parts[i].compression = i == 1 ? 1 : 2;
    specs[i].specKind = 1;
    specs[i].specPart = &parts[i];
    entries[i].sourceKind = 2;
    entries[i].sourcePart = &specs[i];
    records[i].entry = &entries[i];
    records[i].next = i < 2 ? &records[i + 1] : nullptr;
  }
  RunInputFiles files{};
  files.fileCount = 3;
  files.files = records;
  int32_t streams = 0;
  const int64_t large = vh_plan_input_compression_memory(&files, 2 << 20, &streams);
  EXPECT_EQ(streams, 2);
  EXPECT_EQ(large, vh_compressed_object_memory(1, 0, 9, 2 << 20));
  const int64_t smallest = std::max<int64_t>(256 * 1024, vh_block_size());
  const int64_t small = vh_plan_input_compression_memory(&files, smallest, &streams);

  struct Case {
    int64_t memory;
    int64_t decompression;  // of the two compressed inputs
  };
  const Case cases[] = {
      {int64_t{1} << 30, 2 * large},
      {int64_t{16} << 20, 2 * small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory);
    MergeApplicationPlan plain{};
    vh_plan_merge_copy_buffers(100, 3, c.memory, 100, &plain);
    MergeApplicationPlan plan{};
    plan.inputFiles = &files;
    vh_plan_merge_copy_buffers(100, 3, c.memory, 100, &plan);
    EXPECT_EQ(plan.compressedInputMemory, c.decompression);
    EXPECT_EQ(plain.compressedInputMemory, 0);
    EXPECT_LE(plan.need, c.memory);
    if (plain.need + c.decompression <= c.memory) {
      EXPECT_EQ(plan.inputBuffer, plain.inputBuffer);
    } else {
      EXPECT_LT(plan.inputBuffer, plain.inputBuffer);
    }
  }
  // One input read at a time (the copy) holds one stream's decompression.
  MergeApplicationPlan copy{};
  vh_merge_app_plan(int64_t{1} << 30, 100, &copy, &files);
  EXPECT_EQ(copy.compressedInputMemory, large);
}

}  // namespace TALVANE_UNITY_ID
