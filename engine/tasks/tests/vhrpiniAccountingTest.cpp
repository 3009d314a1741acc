// The end accounting of the record-processing control after a sort's phase 1: what the memory
// reservation takes from the first input's counters, and the end of a run whose sequence check
// without OUTPUT found a record out of order.
#include <gtest/gtest.h>

#include "engine/api/InvocationContext.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"

namespace {

class EndAccounting : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    descriptor_.alignment = 4;
    processing_.code = kLevelProcessing;
    processing_.format = &descriptor_;
    control_.processingInfo = &processing_;
    control_.settings = &settings_;
    control_.reservation = &reservation_;
    control_.inputCount = 1;
    vhctx()->recordProcessing = &control_;
  }
  void TearDown() override {
    vhctx()->recordProcessing = nullptr;
    CheckMessagesTest::TearDown();
  }
  RecordProcessingDescriptor descriptor_{};
  RecLevelProcInfo processing_{};
  RecordProcessingSettings settings_{};
  MemoryReservation reservation_{};
  RecordProcessingControl control_{};
};

TEST_F(EndAccounting, VariableRecordsSeenSetTheWorkAndExpectedOutputLengths) {
  settings_.variableInternal = 1;
  settings_.workLength = 200;
  reservation_.workLength = 200;
  reservation_.outputLength = 1000;
  reservation_.expectedOutputLength = 300;
  InputCounters first{};
  first.recordsRead = 12;
  first.recordsDiscarded = 2;
  first.bytesRead = 1040;  // 1000 kept bytes over 10 records: 100 each, behind 2 length bytes
  first.bytesDiscarded = 40;
  first.bytesKeptWithOverhead = 1080;
  vhrpini_end_accounting(&first);
  EXPECT_EQ(reservation_.inputStoredBytes, 1080.0);
  EXPECT_EQ(reservation_.workLength, 104) << "102 rounded up to the alignment of 4";
  EXPECT_EQ(reservation_.expectedOutputLength, 156) << "300 scaled by 104 / 200";
  EXPECT_EQ(messages(), Messages{});
}

TEST_F(EndAccounting, NothingSeenAndExpectedEqualToLongestLeaveTheLengths) {
  settings_.variableInternal = 1;
  settings_.workLength = 200;
  reservation_.workLength = 200;
  reservation_.outputLength = 300;
  reservation_.expectedOutputLength = 300;
  InputCounters none{};
  vhrpini_end_accounting(&none);
  EXPECT_EQ(reservation_.workLength, 200);
  EXPECT_EQ(reservation_.expectedOutputLength, 300);

  // Records seen, but the expected output length is the longest: only the work length moves.
  InputCounters first{};
  first.recordsRead = 1;
  first.bytesRead = 10;
  vhrpini_end_accounting(&first);
  EXPECT_EQ(reservation_.workLength, 12);
  EXPECT_EQ(reservation_.expectedOutputLength, 300);
}

TEST_F(EndAccounting, TagRecordsReserveOneRecordInWholeUnitsPlusOne) {
  RecLevelProcInfo tagged{};
  RecLevelProcInfo* slots[1] = {&tagged};
  control_.inputLevelInfo = slots;
  settings_.maximumRecordLength = 1;
  InputCounters none{};
  vhrpini_end_accounting(&none);
  EXPECT_EQ(reservation_.spannedExtra, 2 * vh_block_size());
}

TEST_F(EndAccounting, AFailedSequenceCheckWithoutOutputEndsTheRun) {
  struct Case {
    int32_t mode;   // 2 without OUTPUT, 1 with it
    int32_t state;  // non-zero once a record was out of order
    int raised;
  };
  const Case cases[] = {{2, 1, 380}, {2, 0, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    CheckSequenceBlock check{c.mode, c.state, nullptr};
    descriptor_.checkSequence = &check;
    InputCounters none{};
    EXPECT_EQ(raisedBy([&] { vhrpini_end_accounting(&none); }), c.raised)
        << c.mode << " " << c.state;
    descriptor_.checkSequence = nullptr;
  }
}

}  // namespace
