// The steps of phase 1 and the merge that load records from a source, fill a merge input's
// pointer table and summarise a batch of merge output: each runs on the calling thread when the
// run has no CPU workers and is posted on the invocation's completion queue.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhstep.h"
#include "engine/tasks/vhsum.h"

namespace TALVANE_UNITY_ID {

class Steps : public InvocationTest {
 protected:
  // The finished step the runner posted: its type, status 42 and its node or data.
  void expectPosted(int32_t type, void* node) {
    StepContext* done = vh_take_step_completion();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->status, 42);
    int32_t doneType = -1;
    void* doneNode = nullptr;
    vhPh1CpuCheck(done, &doneType, &doneNode);
    EXPECT_EQ(doneType, type);
    EXPECT_EQ(doneNode, node);
    EXPECT_EQ(vh_take_step_completion(), nullptr);
  }
};

// Record loading (phase-1 step 5, merge step 10): the records pass the source's selection and
// those kept fill the load in order; the thread's current record is its own again afterwards.
TEST_F(Steps, LoadingStepsKeepTheRecordsTheSourceSelects) {
  RecordSourceBlock block{};
  block.selection.dropBlank = 1;
  RecordSource source{kSourceLengthArray, &block};
  const std::vector<std::string> records = {"aa", "  ", "bb", "   ", "cc"};
  for (int32_t type : {kStepLoadRecords, kStepMergeLoad}) {
    SCOPED_TRACE(type);
    std::vector<const unsigned char*> addresses;
    std::vector<int32_t> lengths;
    for (const auto& r : records) {
      addresses.push_back(reinterpret_cast<const unsigned char*>(r.data()));
      lengths.push_back(static_cast<int32_t>(r.size()));
    }
    std::vector<int32_t> results(records.size());
    std::vector<const unsigned char*> data(records.size());
    std::vector<int32_t> dataLengths(records.size());
    LoadRecordsRequest request{&source, addresses.data(), lengths.data(),
                               static_cast<int32_t>(records.size()), results.data(), data.data(),
                               dataLengths.data(), -1, 0};
    RecordInstance* before = recordinstance_get_current();
    if (type == kStepLoadRecords) {
      vh_run_phase1_step(type, &request, nullptr);
    } else {
      vh_run_merge_step(type, &request);
    }
    EXPECT_EQ(recordinstance_get_current(), before);
    expectPosted(type, &request);
    ASSERT_EQ(request.kept, 3);
    std::vector<std::string> kept;
    for (int32_t i = 0; i < request.kept; ++i) {
      kept.emplace_back(reinterpret_cast<const char*>(data[i]), static_cast<size_t>(dataLengths[i]));
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"aa", "bb", "cc"}));
  }
}

// A merge input's records, handed out as a read buffer would: each record counts 10 bytes of
// the buffer.
struct FakeInput {
  std::vector<unsigned char> records;
  size_t next = 0;
  static int32_t take(void* reader, unsigned char** table, int32_t wanted) {
    auto* input = static_cast<FakeInput*>(reader);
    int32_t given = 0;
    while (given < wanted && input->next < input->records.size()) {
      table[given++] = &input->records[input->next++];
    }
    return given;
  }
  static int64_t used(void* reader) {
    return static_cast<int64_t>(static_cast<FakeInput*>(reader)->next) * 10;
  }
};

// Pointer fill (merge step 8): the table is filled in batches up to its capacity or the records
// left; the fill ratio is records per byte of buffer when every record asked for came and the
// input goes on, else 0; an input whose last read met the end of its last string ends.
TEST_F(Steps, PointerFillFillsTheTableAndSetsTheRatio) {
  struct Case {
    const char* what;
    size_t available;
    int64_t recordsLeft;
    int32_t ended, status, readStatus, stringsLeft;
    int32_t filled;
    double ratio;
    int32_t statusAfter;
  } cases[] = {
      {"table filled", 10, -1, 0, 42, 42, 1, 4, 0.1, 42},
      {"fewer records left than room", 10, 3, 0, 42, 42, 1, 3, 0.1, 42},
      {"buffer runs short", 2, -1, 0, 42, 42, 1, 2, 0.0, 42},
      {"input ended", 10, -1, 1, 42, 42, 1, 4, 0.0, 42},
      {"end of the last string", 2, -1, 1, 42, 80, 0, 2, 0.0, 80},
      {"end of a string with more to read", 2, -1, 0, 42, 80, 2, 2, 0.0, 42},
      {"input not delivering", 10, -1, 0, 80, 80, 0, 0, 0.0, 80},
  };
  for (const auto& c : cases) {
    FakeInput input;
    input.records.resize(c.available);
    std::vector<unsigned char*> area(4);
    PointerFillInput fill{};
    fill.status = c.status;
    fill.pointerArea = area.data();
    fill.capacity = 4;
    fill.recordsLeft = c.recordsLeft;
    fill.stringsLeft = c.stringsLeft;
    fill.readStatus = c.readStatus;
    fill.ended = c.ended;
    fill.take = FakeInput::take;
    fill.bufferUsed = FakeInput::used;
    fill.reader = &input;
    vh_run_merge_step(kStepPointerFill, &fill);
    expectPosted(kStepPointerFill, &fill);
    EXPECT_EQ(fill.filled, c.filled) << c.what;
    EXPECT_DOUBLE_EQ(fill.fillRatio, c.ratio) << c.what;
    EXPECT_EQ(fill.pointerBytes, c.filled * static_cast<int64_t>(sizeof(unsigned char*)))
        << c.what;
    EXPECT_EQ(fill.status, c.statusAfter) << c.what;
    for (int32_t i = 0; i < c.filled; ++i) EXPECT_EQ(area[i], &input.records[i]) << c.what;
  }
}

// Summary (merge step 9): equal keys fold into the group's first record, the open group is
// written with the batch when a flush is asked first, and the entries kept are counted.
TEST_F(Steps, SummaryStepFoldsABatchOfMergeOutput) {
  KeyPart part{};
  part.kind = kKeyBytes;
  part.length = 1;
  KeyCompareContext* keys = vh_sort_core_context(&part, 1, 0, 5, ' ');
  SummaryControl* control = vhsmini_new_control();
  control->maximumSummaryLength = 64;
  vhsmini_add_field(control, 2, kTypeSignedInteger, 1, 4);  // TOTAL of bytes 2-5
  vhsum_set_geometry(control, 0, 5, 0);
  control->inPhase1 = 0;
  std::vector<std::vector<unsigned char>> blocks;
  auto record = [&](char key, int32_t value) {
    auto& b = blocks.emplace_back(5);
    b[0] = static_cast<unsigned char>(key);
    std::memcpy(b.data() + 1, &value, 4);
    return b.data();
  };
  blocks.reserve(4);
  std::vector<unsigned char*> in = {record('a', 5), record('a', 7), record('b', -4),
                                    record('b', 10)};
  std::vector<unsigned char*> out(in.size() + 1);
  MergeSummaryRequest request{control, keys, in.data(), 4, out.data(), 1, -1};
  vh_run_merge_step(kStepSummary, &request);
  expectPosted(kStepSummary, &request);
  ASSERT_EQ(request.remaining, 2);
  int32_t first = 0, second = 0;
  std::memcpy(&first, out[0] + 1, 4);
  std::memcpy(&second, out[1] + 1, 4);
  EXPECT_EQ(out[0][0], 'a');
  EXPECT_EQ(first, 12);
  EXPECT_EQ(out[1][0], 'b');
  EXPECT_EQ(second, 6);
}

TEST_F(Steps, AWorkNodeIsClearedButForItsLimit) {
  Phase1WorkNode* node = vh_new_work_node();
  EXPECT_EQ(node->limit, -1);
  Phase1WorkNode zero{};
  zero.limit = -1;
  EXPECT_EQ(std::memcmp(node, &zero, sizeof zero), 0);
  vh_free_work_node(node);
}

}  // namespace TALVANE_UNITY_ID
