// Whether a run's file outputs keep output-file status records.
#include <gtest/gtest.h>

#include "engine/api/VarnholtObjectIO.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhfinst.h"
#include "engine/sort/vhoutkeep.h"
#include "engine/sort/vhrunblk.h"

namespace {

// An object I/O that only tells its output mode.
class ModeOnlyTarget final : public VarnholtObjectIO {
 public:
  explicit ModeOnlyTarget(int mode) : mode_(mode) {}
  void setupFileBlock(FileDefinition*) override {}
  MessageRecord* reportError() override { return nullptr; }
  int openInput() override { return 0; }
  int isReady() override { return 1; }
  int read(void*, int, int*) override { return 0; }
  int openOutput() override { return 1; }
  int outputMode() override { return mode_; }
  int write(const void*, int, int*) override { return 0; }
  int writeRecordSet(VarnholtRecordSet*) override { return 0; }
  int close() override { return 1; }

 private:
  int mode_;
};

TEST(OutputsKeepStatus, OnlyAnOutputWorkingInRegionsKeepsOne) {
  ModeOnlyTarget bytes(2);
  ModeOnlyTarget regions(3);
  ModeOnlyTarget objects(4);
  // An entry whose bufferIo stays null, which the check has to pass over without asking for an
  // output mode.
  OutputEntry plain{};
  OutputEntry byBytes{};
  byBytes.bufferIo = &bytes;
  OutputEntry byRegions{};
  byRegions.bufferIo = &regions;
  OutputEntry byObjects{};
  byObjects.bufferIo = &objects;
  // Built from the tail up, since each record points to the next. This one is left out of the
  // chain at first, so the first call sees only an entry without an object I/O and outputs of
  // modes 2 and 4.
  PerTargetRecord last{&byRegions, nullptr};
  PerTargetRecord third{&byObjects, nullptr};
  PerTargetRecord second{&byBytes, &third};
  PerTargetRecord first{&plain, &second};
  RunOutputSet set{};
  set.outputs = &first;
  EXPECT_EQ(vh_outputs_keep_status(&set), 0);
  // Putting the mode 3 output at the very end shows that the whole chain is walked: one such
  // output is enough to turn the answer from 0 to 1.
  third.next = &last;
  EXPECT_EQ(vh_outputs_keep_status(&set), 1);
  EXPECT_EQ(vh_outputs_keep_status(nullptr), 0);
}

}  // namespace
