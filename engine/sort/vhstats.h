// The end-of-run statistics report and the conditional issue of the run's informational
// messages.
#pragma once

#include <cstdint>

struct RunStatistics;
struct TimeRecord;

// What the task asks of the statistics report.
struct StatisticsOptions {
  int32_t wanted;         // 1: statistics are reported
  int32_t listSources;    // 1: sources and targets are listed
  int32_t fullNames;      // 1: full names
  int32_t showVersions;   // 1: versions with their dates
};

// Issues an informational message (severity 1) with count (kind, data, length) inserts only
// while the invocation's statistics flag is on.
void vhstats_message(int number, int count, ...);
// The same only while the invocation's log flag (its informational channel prints) is on.
void vhmsg_if_logging(int number, int count, ...);
// The same whatever the flags say.
void vhmsg_always(int number, int count, ...);

// The classic end-of-run report of a run of the application type with its statistics block
// (none: every count 0) and its times, in the message order 406, 692, 693, 694, 721, 406, 690,
// 691, 406. Nothing is reported unless statistics are wanted.
void vhstats(const RunStatistics* statistics, const TimeRecord* times,
             const StatisticsOptions* options, int applicationType);

// A count right-aligned in ten characters: ten asterisks when it does not fit or exceeds
// 4503599627370495. Writes 10 characters and a NUL.
void vhstats_number_text(double value, char text[11]);
// A time of ticks as "hhhhhh:mm:ss.hh" (hours right-aligned in six, asterisks when they do not
// fit). Writes 15 characters and a NUL.
void vhstats_time_text(int64_t ticks, char text[16]);
