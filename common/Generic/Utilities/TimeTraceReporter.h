// Collects timed events in one fixed table of 4000 entries under a mutex and hands the table to
// a writer when it is destroyed. Recording is off until enabled and switches itself off when the
// table is full. Recording an event costs one lock, one times call and no allocation.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/TimeTraceTable.h"

class MutexSystemObject;
class TimeTraceWriter;

class TimeTraceReporter {
 public:
  TimeTraceReporter();
  // Flushes the table to the writer, then deletes the mutex and the writer.
  virtual ~TimeTraceReporter();
  TimeTraceReporter(const TimeTraceReporter&) = delete;
  TimeTraceReporter& operator=(const TimeTraceReporter&) = delete;

  // Blanks the whole table and disables recording.
  void reset();
  // Takes ownership; the previous writer is deleted unless it is the same.
  void setWriter(TimeTraceWriter* writer);
  // Non-zero switches recording on, 0 off; stores the clock rate.
  void enable(uint8_t value);
  // Records the start of an event; index is left untouched while recording is off.
  void startEvent(uint8_t eventId, int32_t& index);
  // Records the end of the event at index (one that startEvent gave).
  void endEvent(int32_t index, int32_t value);
  // Hands the table to the writer when an event was recorded and a writer is set.
  void flush();
  // Declared for the whole-event form; no component calls it and it stops the process.
  void recordEvent(uint8_t eventId, int64_t startTicks, int64_t endTicks, int32_t value);

  const TimeTraceTable& table() const { return table_; }

 private:
  void lock(int line);
  void unlock(int line);

  TimeTraceTable table_;
  TimeTraceWriter* writer_;  // owned
  MutexSystemObject* mutex_;  // owned
};
