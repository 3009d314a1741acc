// Statistics of the applications: the figure a statistic id names, the statistics object of each
// application type, and the join side that later queries refer to.
#pragma once

#include <cstdint>

struct RunStatistics;

constexpr int kInvalidStatistic = 419;  // PSTAT
constexpr int kBadTargetNumber = 828;   // STATBADOFILENUM

// Raises 828 at severity 1024 unless target is 1 to targetCount.
void vhcmsta_check_target(int targetCount, int target);

// The figure of id (1-12, 14-23) for the side (join ids 14-21) and the output number (ids 5-8)
// into *value; 0 without an object or for a side that does not exist. An output number outside
// the object's targets raises 828, any other id 419, both at severity 1024. Returns 42.
int vhcmsta(int id, std::uint64_t* value, int side, int outputNumber,
            const RunStatistics* statistics);

// The statistics object the application of a type (1 sort ... 5 aggregate) keeps in the current
// invocation, or none.
RunStatistics* vhappl_statistics_object(int applicationType);
// Records the application's statistics object (none forgets it).
void vhappl_set_statistics_object(int applicationType, RunStatistics* statistics);

// The join side the join application's later calls refer to (1 until one is selected).
int vhjoin_selected_side();
void vhjoin_select_side(int side);
