// Writes a finished time-trace table into the trace output; the trace subsystem implements it.
#pragma once

struct TimeTraceTable;

class TimeTraceWriter {
 public:
  virtual ~TimeTraceWriter() = default;
  virtual void writeTable(const TimeTraceTable& table) = 0;
};
