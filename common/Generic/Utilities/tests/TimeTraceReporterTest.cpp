/*
 * Follows trace events from the reporter's table to a writer that records what it is handed. The
 * reporter ignores events until enabled, gives each started event the next index, and passes the
 * whole table to its current writer on flush and at destruction. It owns that writer, so the tests
 * keep call counters outside it and use inner scopes to observe the destruction.
 */
#include "common/Generic/Utilities/TimeTraceReporter.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/Generic/Utilities/TimeTraceWriter.h"

namespace {

// Keeps a copy of each table it is given.
class RecordingWriter : public TimeTraceWriter {
 public:
  // The counter belongs to the test and must outlive the writer, which the reporter deletes.
  explicit RecordingWriter(int* calls) : calls_(calls) {}
  void writeTable(const TimeTraceTable& table) override {
    ++*calls_;
    last = std::make_unique<TimeTraceTable>(table);
  }
  std::unique_ptr<TimeTraceTable> last;

 private:
  int* calls_;
};

TEST(TimeTraceReporterTest, NothingIsRecordedOrWrittenUntilEnabled) {
  int calls = 0;
  {
    TimeTraceReporter reporter;
    reporter.setWriter(new RecordingWriter(&calls));
    int32_t index = -7;
    reporter.startEvent(1, index);
    EXPECT_EQ(index, -7);
    EXPECT_EQ(reporter.table().count, 0);
    // Unused entries are blank bytes, not zeros.
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&reporter.table().entries[5]);
    for (size_t i = 0; i < sizeof(TimeTraceEntry); ++i) EXPECT_EQ(raw[i], 0x20) << i;
  }
  EXPECT_EQ(calls, 0);
}

TEST(TimeTraceReporterTest, EventsAreNumberedAndEndedAndTheLastWriterGetsTheTableOnce) {
  int firstCalls = 0, secondCalls = 0;
  auto* second = new RecordingWriter(&secondCalls);
  TimeTraceTable written{};
  {
    TimeTraceReporter reporter;
    reporter.setWriter(new RecordingWriter(&firstCalls));
    reporter.setWriter(second);  // deletes the first
    reporter.enable(1);
    EXPECT_GT(reporter.table().ticksPerSecond, 0);
    int32_t a = -1, b = -1;
    reporter.startEvent(7, a);
    reporter.startEvent(8, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    reporter.endEvent(0, 99);
    const TimeTraceEntry& e = reporter.table().entries[0];
    EXPECT_EQ(e.eventId, 7);
    EXPECT_EQ(e.value, 99);
    EXPECT_GE(e.endTicks, e.startTicks);
    // Started but not ended: the end time is 0, unlike the blank bytes of an unused entry.
    EXPECT_EQ(reporter.table().entries[1].endTicks, 0);
    reporter.flush();
    // Copied inside the scope, because the writer and its copy of the table go away with the
    // reporter.
    written = *second->last;
  }
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(secondCalls, 2);  // the explicit flush and the one at destruction
  EXPECT_EQ(written.count, 2);
}

TEST(TimeTraceReporterTest, AFullTableMarksItsLastEntryAndStopsRecording) {
  TimeTraceReporter reporter;
  reporter.enable(1);
  int32_t index = -1;
  // The last start finds one free entry and turns it into the end marker. Its index is returned,
  // but the count stays one lower and recording switches itself off.
  for (int i = 0; i < kTimeTraceEntries; ++i) reporter.startEvent(3, index);
  EXPECT_EQ(index, kTimeTraceEntries - 1);
  EXPECT_EQ(reporter.table().count, kTimeTraceEntries - 1);
  EXPECT_EQ(reporter.table().entries[kTimeTraceEntries - 1].eventId, 42);
  EXPECT_EQ(reporter.table().enabled, 0u);
  // Ending an event after that point changes nothing, so the value stays 0.
  reporter.endEvent(kTimeTraceEntries - 1, 5);
  EXPECT_EQ(reporter.table().entries[kTimeTraceEntries - 1].value, 0);
  int32_t untouched = -3;
  reporter.startEvent(3, untouched);
  EXPECT_EQ(untouched, -3);
}

}  // namespace
