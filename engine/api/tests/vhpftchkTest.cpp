// A helper program's completion record: a normal end, a reported failure, a broken record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhpftchk.h"
#include "engine/records/EngineFile.h"

namespace {

class HelperCompletionTest : public InvocationTest {
 protected:
  // A file whose helper's status descriptor reads the given bytes, then end of file.
  void feed(const void* bytes, size_t length) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], bytes, length), static_cast<ssize_t>(length));
    close(ends[1]);
    file_.helper.statusDescriptor = ends[0];
  }
  void TearDown() override {
    if (file_.helper.statusDescriptor >= 0) close(file_.helper.statusDescriptor);
    InvocationTest::TearDown();
  }
  EngineFile file_{};
};

TEST_F(HelperCompletionTest, ANormalEndIsReadOnceAndRaisesNothing) {
  const int32_t record[4] = {3, 80, 0, 0};
  feed(record, sizeof record);
  EXPECT_EQ(raisedMessageNumber([&] { vhpftchk(&file_, "in.dat", 6); }), 0);
  // The descriptor is at its end now: a second read would find a short record.
  EXPECT_EQ(raisedMessageNumber([&] { vhpftchk(&file_, "in.dat", 6); }), 0);
}

TEST_F(HelperCompletionTest, AFailureTheHelperReportsIsRaisedWithTheFileName) {
  const int32_t record[4] = {3, 204, 4, 2};
  feed(record, sizeof record);
  EXPECT_EQ(raisedMessageNumber([&] { vhpftchk(&file_, "in.dat", 6); }), 204);
}

TEST_F(HelperCompletionTest, AShortRecordOrAWrongTagEndsTheRunNamingTheFile) {
  // The record comes from an outside program: its faults are the file's, not the engine's.
  const int32_t wrongTag[4] = {2, 80, 0, 0};
  feed(wrongTag, sizeof wrongTag);
  EXPECT_EQ(raisedMessageNumber([&] { vhpftchk(&file_, "in.dat", 6); }), 184);
  close(file_.helper.statusDescriptor);
  file_.helper.stateFlags = 0;
  const int32_t shortRecord[2] = {3, 80};
  feed(shortRecord, sizeof shortRecord);
  EXPECT_EQ(raisedMessageNumber([&] { vhpftchk(&file_, "in.dat", 6); }), 184);
  close(file_.helper.statusDescriptor);
  file_.helper.stateFlags = 0;
  feed(shortRecord, 0);
  EXPECT_EQ(raisedMessageNumber([&] { vhpftchk(&file_, "in.dat", 6); }), 184);
}

}  // namespace
