// Record batches returned to the caller: a merge that delivers ten records and a summariser that
// keeps three of them back for the next request.
#include <vector>

#include <gtest/gtest.h>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhgtrtcs.h"
#include "engine/tasks/vhsort.h"

namespace {

// What the fake merge and record procedure saw.
struct Trace {
  int mergeSteps = 0;
  int reads = 0;
  int flushes = 0;
  int summaries = 0;
  bool summarise = true;
  int keepBack = 3;  // records the first summary keeps for the next request
  std::vector<unsigned char> records = std::vector<unsigned char>(10);
};

Trace* trace = nullptr;

void mergeStep(void*, unsigned char***, RecordBatch* batch, int32_t* state) {
  ++trace->mergeSteps;
  if (trace->mergeSteps == 1) {
    for (int i = 0; i < 10; ++i) batch->position[i] = &trace->records[static_cast<size_t>(i)];
    batch->count = 10;
    *state = 0;  // input 0's block is used up
  } else {
    batch->count = 0;
    *state = kMergeEnded;
  }
}
void readRecords(void*, int32_t, unsigned char***) { ++trace->reads; }
void toOffsets(void*, RecordBatch*) {}
int summarises(void*) { return trace->summarise ? 1 : 0; }
void requestFlush(void*) { ++trace->flushes; }
int summarizeBatch(void*, RecordBatch* batch, unsigned char*** resume) {
  ++trace->summaries;
  if (trace->summaries == 1 && batch->count > trace->keepBack) batch->count -= trace->keepBack;
  *resume = batch->position + batch->count;
  return 0;
}

const ReturnServices kServices = {&mergeStep, &readRecords, &toOffsets,
                                  &summarises, &requestFlush, &summarizeBatch};

class ReturnBatches : public DefinitionsTest {
 protected:
  void SetUp() override {
    DefinitionsTest::SetUp();
    trace = &trace_;
    state_.services = &kServices;
    vh_reset_merge_state(&state_);
    batch_.base = slots_.data();
    batch_.capacity = static_cast<int64_t>(slots_.size());
  }
  void TearDown() override {
    trace = nullptr;
    DefinitionsTest::TearDown();
  }
  // The record numbers of the next batch.
  std::vector<int> next() {
    vhgtrtcs(&state_, &batch_);
    std::vector<int> numbers;
    for (int64_t i = 0; i < batch_.count; ++i)
      numbers.push_back(static_cast<int>(batch_.position[i] - trace_.records.data()));
    return numbers;
  }

  Trace trace_;
  SortReturnState state_{};
  std::vector<unsigned char*> slots_ = std::vector<unsigned char*>(16);
  RecordBatch batch_{};
};

TEST_F(ReturnBatches, ASummariserKeepingThreeOfTenHandsOverSevenThenThree) {
  EXPECT_EQ(next(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(next(), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(trace_.mergeSteps, 1);  // the left-over records came before the merge was asked again
  EXPECT_EQ(trace_.flushes, 0);
  EXPECT_EQ(next(), std::vector<int>{});
  EXPECT_EQ(state_.ended, 1);
  EXPECT_EQ(trace_.flushes, 1);  // asked exactly when the merge has ended
  EXPECT_EQ(trace_.reads, 1);    // input 0 was read again before the second merge step
}

TEST_F(ReturnBatches, WithoutSummaryEachBatchIsHandedOverWhole) {
  trace_.summarise = false;
  EXPECT_EQ(next().size(), 10u);
  EXPECT_EQ(next(), std::vector<int>{});
  EXPECT_EQ(trace_.summaries, 0);
  EXPECT_EQ(trace_.flushes, 0);
}

}  // namespace
