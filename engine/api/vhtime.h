// Elapsed and processor time of a run in clock ticks, and their conversions.
#pragma once

#include <cstdint>

// Elapsed clock ticks (times) and processor ticks of the process and its waited-for children.
struct TickStamp {
  std::int64_t elapsed;
  std::int64_t cpu;
};

// What vhtime_since_start fills.
struct TimeRecord {
  std::int64_t elapsed;
  std::int64_t cpu;
  std::int32_t unused[3];  // always 0
};

struct HoursRecord {
  std::int32_t hours;
  std::int32_t minutes;
  std::int32_t seconds;
  std::int32_t hundredths;
};

// Clock ticks per second.
std::int64_t vh_clock_ticks();

// ticks / tck x 1000 + (ticks mod tck) x 1000 / tck, in integer arithmetic.
std::int64_t vh_ticks_to_ms(std::int64_t ticks);

// Splits ticks into hours, minutes, seconds and hundredths.
void vh_split_ticks(std::int64_t ticks, HoursRecord* record);

// A time stamp; when a clock cannot be read the given message is issued as a warning with the
// system error number and the unreadable part is 0.
void vhtime_stamp(std::int64_t* elapsed, std::int64_t* cpu, int message);

// Takes the invocation's start stamp once (message 507 when the clocks cannot be read).
void vh_stamp_run_start();

// Elapsed and processor ticks since the start stamp; 0 and warning 373 without one.
void vhtime_since_start(TimeRecord* record);
