// Hands the code base's time-trace tables to the engine's time-trace report.
#pragma once

#include "common/Generic/Utilities/TimeTraceWriter.h"

class TimeTraceWriterAdapter : public TimeTraceWriter {
 public:
  void writeTable(const TimeTraceTable& table) override;
};

// Writes a table of the database layer's timed events as the time-trace report does, then
// empties the invocation's own table.
void vhtt_report_table(const TimeTraceTable& table);
