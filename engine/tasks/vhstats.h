// The end-of-run statistics report and the conditional issue of the run's informational
// messages.
#pragma once

#include <cstdint>

struct CountedText;
struct DateMaskElement;
struct RunStatistics;
struct StatisticsEntry;
struct StatisticsEntryList;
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
// The same only while the invocation's log flag (its informational channel prints) is on, with
// the message's additional property (none: null).
void vhmsg_log(int number, void* associated, int count, ...);
// The same without an additional property: the run's start, task and options messages.
void vhmsg_if_logging(int number, int count, ...);
// The message that ends a run (59, 0 or 380) while the log flag is on, with its additional
// property (none: null); in an XML job log it carries the status code as a chained message 2946.
void vhmsg_run_end(int number, int32_t statusCode, void* associated = nullptr);
// The same whatever the flags say.
void vhmsg_always(int number, int count, ...);

// Append a numeric or text item to the statistics block's list (from the general area).
StatisticsEntry* vhstats_add_number(StatisticsEntryList* list, int column, int labelMessage,
                                  int insert, int insertIsValue, int aligned, double value);
StatisticsEntry* vhstats_add_text(StatisticsEntryList* list, int column, int labelMessage, int insert,
                                int insertIsValue, const CountedText* text, int aligned);

// The end-of-run report: the structured block laid out by the invocation's message formatter
// (text or job-log XML), or, when the invocation carries conversion settings, the classic
// report of a run of the application type with its statistics block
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

// The default date-time mask of a date kind (15 date, 240 time, 255 both) from the invocation's
// allocator: its element list, its value type (15) and its longest text with the locale's day
// and month names.
void vh_default_date_mask(int32_t dateKind, int32_t* type, DateMaskElement** mask,
                          int32_t* length);
