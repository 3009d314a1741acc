// Statistics of the applications: the run's statistics block made and refreshed from what the
// run counted, its deep copy, the figure a statistic id names, the block of each application
// type, and the join side that later queries refer to.
#pragma once

#include <cstdint>

struct InputCounters;
struct OutputStatistics;
struct RunStatistics;

constexpr int kInvalidStatistic = 419;  // PSTAT
constexpr int kBadTargetNumber = 828;   // STATBADOFILENUM

// What a run hands the refresh: its first input's counters, each target's output statistics
// and, when the run has a sortwork description, the sortwork bytes used.
struct RunStatisticsInput {
  const InputCounters* firstInput;         // null: nothing read yet
  int32_t targetCount;
  const OutputStatistics* const* targets;  // by target; a null entry counts nothing
  const double* sortworkBytes;             // null: the run has no sortwork description
};

// Makes a block for the run (one target per output, at least one; one work-space value with a
// sortwork description) and refreshes it.
void vhcmsta_create(RunStatistics** block, const RunStatisticsInput* run);
// Refreshes the holder's block, making it on first use.
void vhcmsta_get(RunStatistics** holder, const RunStatisticsInput* run);
// Memory in MiB rounded up (guidelines reset to 0: the run's end fills them), the sortwork
// bytes, the first input's counters and every target's figures.
void vhcmsta_refresh(RunStatistics* block, const RunStatisticsInput* run);
// A deep copy in the invocation's general area (sides, work space, targets, partitions).
RunStatistics* vhcmsta_copy(const RunStatistics* block);

// The figure of id (1-12, 14-23) for the 1-based side (ids 14-21) and target (ids 5-8) into
// *value; 0 without a block or for a side the block does not have. A target outside the
// block's raises 828, id 13 and ids outside 1-23 raise 419, both at severity 1024. Returns 42.
int vhcmsta_value(int id, double* value, int side, int target, const RunStatistics* block);

// Raises 828 at severity 1024 unless target is 1 to targetCount.
void vhcmsta_check_target(int targetCount, int target);
// The matching side check: every side number reads (0 for a side the block lacks).
void vhcmsta_check_side(int sideCount, int side);

// The current run's statistics block by application type (1 sort, 2 merge, 3 copy, 4 join,
// 5 aggregate), refreshed when the application still runs; null for any other type or none.
RunStatistics* vh_application_statistics(int applicationType);
// Records the application's statistics block (none forgets it).
void vh_set_application_statistics(int applicationType, RunStatistics* statistics);

// The join side the join application's later calls refer to (1 until one is selected).
int vhjoin_selected_side();
void vhjoin_select_side(int side);
