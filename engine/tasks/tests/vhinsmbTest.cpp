// A record procedure's summary work area carved out of the reserved summary memory.
#include <gtest/gtest.h>

#include <vector>

#include "engine/tasks/vhinsmb.h"
#include "engine/tasks/vhrpini.h"
#include "engine/tasks/vhsum.h"

namespace {

TEST(SummaryWorkArea, EachProcedureGetsTwoRecordBuffersInTheAreaPlacedForIt) {
  struct Case {
    int32_t variable, fixedLength, longest, dataOffset;
    long long record;
  };
  // A fixed record of 40 bytes behind a 10-byte key area, and a variable one of at most 300.
  const Case cases[] = {{0, 40, 300, 10, 52}, {1, 40, 300, 10, 312}};
  for (const Case& c : cases) {
    SummaryControl summary{};
    summary.variable = c.variable;
    summary.fixedLength = c.fixedLength;
    summary.maximumSummaryLength = c.longest;
    summary.dataOffset = c.dataOffset;
    EXPECT_EQ(vhinsmb_record_bytes(&summary), c.record);
    std::vector<unsigned char> memory(3 * 1024, 0xEE);
    MemoryReservation reservation{};
    reservation.summaryBufferBytes = 1024;
    reservation.summaryBufferSize = 3 * 1024;
    for (int procedure = 0; procedure < 3; ++procedure) {
      // The caller places a fresh area before every carving.
      reservation.summaryBuffer = memory.data() + procedure * 1024;
      vhinsmb(&summary, &reservation);
      EXPECT_EQ(summary.currentRecordBuffer, memory.data() + procedure * 1024);
      EXPECT_EQ(summary.spareRecordBuffer, summary.currentRecordBuffer + c.record);
      EXPECT_EQ(summary.currentRecordBuffer[0], 0);
      EXPECT_EQ(summary.spareRecordBuffer[c.record - 1], 0);
      EXPECT_EQ(summary.spareRecordBuffer[c.record], 0xEE);  // the expansion area is left alone
      EXPECT_EQ(reservation.summaryBufferSize, (2 - procedure) * 1024);
      EXPECT_EQ(reservation.summaryBuffer, memory.data() + procedure * 1024);
    }
  }
}

}  // namespace
