// The merge loops: order through the tree of losers, blocks that run out, equal keys (duplicate
// removal, tie-break answers), the sequence check and the pass count.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhmrgpass.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrtcore.h"

namespace TALVANE_UNITY_ID {

constexpr int kLength = 4;  // records: 2 key bytes and 2 payload bytes

// Sorted strings of stored records ([sequence][data]) cut into blocks of a given size.
class Strings {
 public:
  // Adds a string; records are "kkpp" texts, sequence numbers count over all strings.
  void add(const std::vector<std::string>& records) {
    std::vector<KeyAddress> addresses;
    for (const auto& r : records) {
      auto block = std::make_unique<unsigned char[]>(kSequenceBytes + kLength);
      uint64_t seq = next_++;
      for (int i = 7; i >= 0; --i) {
        block[i] = static_cast<unsigned char>(seq);
        seq >>= 8;
      }
      std::memcpy(block.get() + kSequenceBytes, r.data(), kLength);
      addresses.push_back(block.get() + kSequenceBytes);
      storage_.push_back(std::move(block));
    }
    strings_.push_back(addresses);
  }
  // Merges with blocks of blockSize records per string and outputs of outputSize records;
  // the records in output order.
  std::vector<std::string> merge(SortRunState* run, int blockSize, int outputSize) {
    const int32_t n = static_cast<int32_t>(strings_.size());
    MergeControl* control = vh_merge_control_setup(run, n);
    std::vector<RecordStorageArea> sets(n);
    std::vector<RecordStorageArea*> setPointers(n);
    std::vector<size_t> taken(n, 0);
    auto refill = [&](int32_t i) {
      size_t left = strings_[i].size() - taken[i];
      size_t count = left < static_cast<size_t>(blockSize) ? left : blockSize;
      sets[i].tableStart = strings_[i].data() + taken[i];
      sets[i].entryCount = static_cast<int32_t>(count);
      taken[i] += count;
    };
    for (int32_t i = 0; i < n; ++i) {
      refill(i);
      setPointers[i] = &sets[i];
    }
    std::vector<KeyAddress> records(outputSize);
    MergeOutputBlock block{records.data(), outputSize, 0, nullptr};
    vh_init_merge_tree(control, setPointers.data(), n, &block);
    std::vector<std::string> out;
    for (int guard = 0; guard < 100000; ++guard) {
      int32_t state = 0;
      vhmrgss_run_merge_loop(control, &state);
      for (int32_t i = 0; i < block.count; ++i) {
        out.emplace_back(reinterpret_cast<const char*>(block.records[i]), kLength);
      }
      if (state == kMergeDone) {
        // A further call answers the end at once.
        vhmrgss_run_merge_loop(control, &state);
        EXPECT_EQ(state, kMergeDone);
        EXPECT_EQ(block.count, 0);
        break;
      }
      if (state >= 0) refill(state);
    }
    return out;
  }

 private:
  uint64_t next_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> storage_;
  std::vector<std::vector<KeyAddress>> strings_;
};

class MergeLoop : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    key_.kind = kKeyBytes;
    key_.length = 2;
    run_.context = vh_sort_core_context(&key_, 1, 0, kLength, ' ');
    run_.recordLength = kLength;
    run_.modes = &modes_;
  }
  KeyPart key_{};
  RunModes modes_{};
  SortRunState run_{};
};

TEST_F(MergeLoop, EqualKeysComeOutInSequenceOrderWhateverTheBlockSizes) {
  // Equal keys across strings: the sequence numbers (string order) decide.
  for (int blockSize : {1, 2, 3, 100}) {
    for (int outputSize : {1, 2, 7, 100}) {
      Strings s;
      s.add({"aa01", "bb02", "bb03", "dd04"});
      s.add({"aa05", "bb06", "cc07"});
      s.add({});
      s.add({"bb08", "ee09"});
      std::vector<std::string> got = s.merge(&run_, blockSize, outputSize);
      std::vector<std::string> want = {"aa01", "aa05", "bb02", "bb03", "bb06",
                                       "bb08", "cc07", "dd04", "ee09"};
      EXPECT_EQ(got, want) << blockSize << " " << outputSize;
    }
  }
}

TEST_F(MergeLoop, DuplicateRemovalKeepsTheFirstRecordAcrossBlocksAndStrings) {
  modes_.summaryWithoutFields = 1;
  for (int blockSize : {1, 2, 50}) {
    for (int outputSize : {1, 3, 50}) {
      Strings s;
      s.add({"aa01", "bb02", "bb03"});
      s.add({"bb04", "bb05", "cc06"});
      s.add({"bb07", "cc08"});
      EXPECT_EQ(s.merge(&run_, blockSize, outputSize),
                (std::vector<std::string>{"aa01", "bb02", "cc06"}))
          << blockSize << " " << outputSize;
    }
  }
}

// Tie-break routines answering one fixed code.
template <int Answer>
int answer(unsigned char*, unsigned char*, int32_t* length1, int32_t* length2, void**) {
  EXPECT_EQ(*length1, kLength);
  EXPECT_EQ(*length2, kLength);
  return Answer;
}

TEST_F(MergeLoop, TieBreakAnswersDecideBetweenEqualKeys) {
  struct Case {
    const char* what;
    TieBreakRoutine routine;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"4 drops the new record", answer<4>, {"aa01", "bb02", "cc06"}},
      {"3 replaces the last record", answer<3>, {"aa01", "bb07", "cc08"}},
      {"2 keeps both", answer<2>, {"aa01", "bb02", "bb03", "bb04", "bb05", "bb07", "cc06", "cc08"}},
      {"1 puts the new record before the last one",
       answer<1>,
       {"aa01", "bb03", "bb04", "bb05", "bb07", "bb02", "cc08", "cc06"}},
  };
  for (const Case& c : cases) {
    for (int sizes : {1, 2, 50}) {
      modes_.callerRoutine = reinterpret_cast<void*>(c.routine);
      Strings s;
      s.add({"aa01", "bb02", "bb03"});
      s.add({"bb04", "bb05", "cc06"});
      s.add({"bb07", "cc08"});
      EXPECT_EQ(s.merge(&run_, sizes, sizes), c.expected) << c.what << " " << sizes;
    }
  }
}

TEST_F(MergeLoop, AnInvalidTieBreakAnswerIsMessage65) {
  modes_.callerRoutine = reinterpret_cast<void*>(answer<7>);
  Strings s;
  s.add({"aa01", "bb02"});
  s.add({"bb03"});
  EXPECT_EQ(raisedMessageNumber([&] { s.merge(&run_, 10, 10); }), kMsgTieBreakInvalid);
}

TEST_F(MergeLoop, SequenceCheckNamesTheInputOutOfOrder) {
  modes_.mergeSwitch = 1;
  Strings s;
  s.add({"aa01", "bb02"});
  s.add({"aa03", "cc04"});
  s.add({"bb05", "aa06"});  // input 3 steps back
  // In the message mode that ends the run at the first error, the record error ends the merge.
  int mode = vhperr_get_message_mode();
  vhperr_set_message_mode(2);
  EXPECT_EQ(raisedMessageNumber([&] { s.merge(&run_, 1, 10); }), kMsgOutOfSequence);
  vhperr_set_message_mode(mode);
}

TEST_F(MergeLoop, PassCount) {
  EXPECT_EQ(vh_merge_passes(1000, 10), 3);
  EXPECT_EQ(vh_merge_passes(10, 10), 1);
  EXPECT_EQ(vh_merge_passes(11, 10), 2);
  EXPECT_EQ(vh_merge_passes(1, 2), 1);
  EXPECT_EQ(vh_merge_passes(5, 1), 1000000);
}

TEST_F(MergeLoop, TheFirstPassOfATwoPassMergeTakesOnlyWhatTheFinalPassCannot) {
  struct Case {
    int32_t strings, order, first, passes;
  };
  const Case cases[] = {
      {10, 10, 10, 1},    // one pass takes all
      {100, 10, 10, 2},   // (100 + 10) mod 10 = 0: a full first pass
      {15, 10, 7, 2},     // 9 strings are left for the final pass
      {12, 10, 4, 2},
      {1000, 10, 10, 3},  // more passes: full order
  };
  for (const Case& c : cases) {
    int32_t passes = 0;
    EXPECT_EQ(vh_merge_order(c.strings, c.order, &passes), c.first) << c.strings << "/" << c.order;
    EXPECT_EQ(passes, c.passes) << c.strings << "/" << c.order;
  }
  // Whenever a two-pass merge needs just one intermediate pass, the final pass still fits.
  for (int32_t n = 11; n <= 19; ++n) {
    int32_t passes = 0;
    int32_t first = vh_merge_order(n, 10, &passes);
    EXPECT_LE(n - first + 1, 10) << n;
  }
}

}  // namespace TALVANE_UNITY_ID
