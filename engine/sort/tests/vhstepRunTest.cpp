// The finished steps of a run belong to its invocation: runs that fail part-way (a target that
// cannot be written) leave nothing behind for the next invocation on the same thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/sort/tests/TestFiles.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhstep.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

class StepQueueAcrossInvocations : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_steps_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    endAllInvocations();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Defines, runs and ends one task; the run's status.
  static int defineRunEnd(const std::string& text) {
    int handle = 0;
    if (varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                &handle) != 0) {
      return -100;
    }
    const int status = varn_run(handle);
    varn_end(&handle);
    return status;
  }
  std::string dir_;
};

// Defines a task and runs a body in its invocation, as a run would; the mapped status.
int defineAndCall(const std::string& text, CallBody body, int* handle) {
  *handle = 0;
  if (varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0, handle) !=
      0) {
    return -100;
  }
  return callMapped(std::move(body), StatePair{2, 2}, handle).returned;
}

TEST_F(StepQueueAcrossInvocations, AStepNotTakenByAFailedRunIsNotSeenByTheNextInvocation) {
  const std::string text = "/INFILE " + dir_ + "/in.txt STREAM LF\n/KEYS 1 CHARACTER 2\n" +
                           "/OUTFILE " + dir_ + "/out.txt STREAM LF\n";
  int handle = 0;
  // A step of the run finishes on the calling thread and is posted; the run fails before its
  // phase takes it.
  const int failed = defineAndCall(
      text,
      [](StateRecord*) {
        KeyPart key{};
        key.kind = kKeyBytes;
        key.length = 2;
        vhctx()->keyCompareContext = vh_sort_core_context(&key, 1, 0, 4, ' ');
        static unsigned char records[] = "cc03bb02aa01";
        static KeyAddress table[3];
        table[0] = records;
        table[1] = records + 4;
        table[2] = records + 8;
        auto* load = static_cast<RecordStorageArea*>(vhgtmef(sizeof(RecordStorageArea)));
        *load = RecordStorageArea{};
        load->tableStart = table;
        load->tableCapacity = 3;
        load->entryCount = 3;
        load->shortestRecord = 4;
        vh_run_phase1_step(kStepSort, load, nullptr);
        vhperr_raise(201, 1024, 1, kInsertText, "/dev/full", 9);
      },
      &handle);
  EXPECT_EQ(failed, -1);
  varn_end(&handle);
  // The next invocation on the same thread finds no finished step of its own.
  StepContext* found = reinterpret_cast<StepContext*>(1);
  EXPECT_EQ(defineAndCall(text, [&](StateRecord*) { found = vh_take_step_completion(); }, &handle),
            0);
  varn_end(&handle);
  EXPECT_EQ(found, nullptr);
}

TEST_F(StepQueueAcrossInvocations, AFailedRunLeavesTheNextRunOnTheThreadWhole) {
  std::string lines;
  for (int i = 0; i < 50000; ++i) lines += std::to_string(90000 - i * 7 % 1000) + " record\n";
  writeFile(dir_ + "/in.txt", lines);
  // The full device first: its write fails while the other target's step waits to be taken.
  const std::string failing = "/COPY /INFILE " + dir_ + "/in.txt STREAM LF\n" +
                              "/OUTFILE /dev/full STREAM LF\n" +
                              "/OUTFILE " + dir_ + "/copy.txt STREAM LF\n";
  const std::string sort = "/INFILE " + dir_ + "/in.txt STREAM LF\n/KEYS 1 CHARACTER 5\n" +
                           "/OUTFILE " + dir_ + "/out.txt STREAM LF\n";
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.5 in.txt > expected.txt")
                            .c_str()),
            0);
  // Twice over: the second failure follows a run that succeeded after a failure.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(defineRunEnd(failing), -1);
    unlink((dir_ + "/out.txt").c_str());
    EXPECT_EQ(defineRunEnd(sort), 0);
    EXPECT_EQ(readFile(dir_ + "/out.txt"), readFile(dir_ + "/expected.txt"));
  }
}

}  // namespace TALVANE_UNITY_ID
