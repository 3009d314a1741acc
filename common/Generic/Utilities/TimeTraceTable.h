// The layout of a time-trace table: timed events of the database layers (and the engine's own C
// tables of the same layout), in start order.
#pragma once

#include <cstdint>

// One timed event.
struct TimeTraceEntry {
  uint8_t eventId;        // the caller's event number; 42 marks the entry cut off by a full table
  int64_t startTicks;     // elapsed clock ticks (times) at the start
  int64_t endTicks;       // at the end; 0 until the event ends
  uint32_t threadId;      // low 32 bits of the starting thread's id
  int32_t value;          // the caller's value given at the end
  int64_t startCpuTicks;  // user CPU ticks of the process at the start
  int64_t endCpuTicks;    // at the end; 0 until the event ends
};

constexpr int kTimeTraceEntries = 4000;

struct TimeTraceTable {
  uint32_t enabled;  // non-zero while events are recorded
  int32_t count;     // entries in use
  TimeTraceEntry entries[kTimeTraceEntries];
  int64_t ticksPerSecond;  // stored when recording is enabled
  int64_t unused;
};

// Stores the clock rate into a table the engine keeps itself.
void set_time_trace_clock_rate(TimeTraceTable* table);
