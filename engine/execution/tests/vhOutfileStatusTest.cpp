// The output-file status over a target that hands out regions of a caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/VHBufferApiIoImp.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/execution/vhOutfileStatus.h"
#include "talvane/varn_settings.h"

namespace {

// A mode-3 target over a caller buffer that counts the full-buffer reports.
class CountingRegionTarget final : public VarnholtObjectIO {
 public:
  CountingRegionTarget(char* buffer, int64_t capacity, int32_t* length, int64_t largestRegion)
      : buffer_(buffer, capacity, length, largestRegion) {}
  void setupFileBlock(FileDefinition*) override {}
  MessageRecord* reportError() override { return nullptr; }
  int openInput() override { return 0; }
  int isReady() override { return 1; }
  int read(void*, int, int*) override { return 0; }
  int openOutput() override { return 1; }
  int outputMode() override { return buffer_.outputMode(); }
  int write(const void*, int, int*) override { return 0; }
  int writeRecordSet(VarnholtRecordSet*) override { return 0; }
  int close() override { return buffer_.close(); }
  int getBufferRegion(BufferRegion* region) override { return buffer_.getBufferRegion(region); }
  int canUseBuffer(int* notFull) override { return buffer_.canUseBuffer(notFull); }
  void commitBufferRegion(BufferRegion* region, int didNotFit) override {
    buffer_.commitBufferRegion(region, didNotFit);
  }
  int reportBufferFull() override {
    ++fullReports;
    return 0;
  }
  int fullReports = 0;

 private:
  VHSingleTargetBufferApiImp buffer_;
};

// Writes as many whole records of the length as the status's region takes.
void fill(OutfileStatus* status, int recordLength, char byte) {
  const int64_t records = status->region.size / recordLength;
  std::memset(status->region.start, byte, static_cast<size_t>(records * recordLength));
  status->region.used = records * recordLength;
}

using OutfileStatusTest = InvocationTest;

TEST_F(OutfileStatusTest, RecordsFillRegionAfterRegionUntilTheCallersBufferIsFull) {
  char buffer[10];
  int32_t length = 10;
  CountingRegionTarget target(buffer, 10, &length, 4);
  OutputEntry output{};
  output.bufferIo = &target;
  EXPECT_FALSE(vhoutfilestatus_is_direct(&output));

  OutfileStatus* status = nullptr;
  vhoutfilestatus_get(&output, &status);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->region.size, 4);  // cut at the largest region
  fill(status, 3, 'a');
  ASSERT_EQ(vhoutfilestatus_next(&output, &status), 1);
  fill(status, 3, 'b');
  ASSERT_EQ(vhoutfilestatus_next(&output, &status), 1);
  EXPECT_EQ(status->region.size, 4);  // reaches the buffer's end
  fill(status, 3, 'c');
  // The last region ended at the buffer's end with a record left over: the buffer is full,
  // so no region, one report, and the holder is emptied.
  EXPECT_EQ(vhoutfilestatus_next(&output, &status), 0);
  EXPECT_EQ(status, nullptr);
  EXPECT_EQ(target.fullReports, 1);

  int answer = -1, usable = -1;
  vhoutfilestatus_can_use_buffer(&output, &answer, &usable);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(usable, 0);
  EXPECT_EQ(target.fullReports, 2);
  vhoio_close(&target, nullptr, nullptr);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(std::string(buffer, 9), "aaabbbccc");
}

TEST_F(OutfileStatusTest, ARegionCommittedWithoutTheLastFlagLeavesTheBufferOpen) {
  char buffer[8];
  int32_t length = 8;
  CountingRegionTarget target(buffer, 8, &length, 64);
  OutputEntry output{};
  output.bufferIo = &target;
  OutfileStatus* status = nullptr;
  vhoutfilestatus_get(&output, &status);
  fill(status, 5, 'x');
  vhoutfilestatus_commit(&output, &status, 0);
  EXPECT_EQ(status, nullptr);
  int answer = -1, usable = -1;
  vhoutfilestatus_can_use_buffer(&output, &answer, &usable);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(usable, 1);
  vhoutfilestatus_get(&output, &status);
  EXPECT_EQ(status->region.size, 3);
  fill(status, 3, 'y');
  vhoutfilestatus_commit(&output, &status, 1);
  EXPECT_EQ(target.fullReports, 0);
  vhoio_close(&target, nullptr, nullptr);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "xxxxxyyy");
}

TEST_F(OutfileStatusTest, WriterTargetsAreDirectAndFileOutputsAreNot) {
  varn_target_writer writer{};
  VHTargetWriterIoImp target(&writer);
  OutputEntry output{};
  EXPECT_FALSE(vhoutfilestatus_is_direct(&output));  // no object I/O: the engine's own file
  output.bufferIo = &target;
  EXPECT_TRUE(vhoutfilestatus_is_direct(&output));
}

}  // namespace
