// The process role in a multi-process run, from the environment variable MPP_TYPE.
#pragma once

// Role numbers.
constexpr int kMppNone = 0;
constexpr int kMppPhase1Processor = 1;
constexpr int kMppSorter = 2;
constexpr int kMppMerger = 3;
constexpr int kMppPhase3Processor = 4;

// The role: 1 "Phase1Processor", 2 "Sorter", 3 "Merger", 4 "Phase3Processor", 0 for none or
// any other value (compared exactly; values of 256 characters or more count as unset). Read on
// the first call in the process; later calls return the stored role. The first call is made
// before worker threads start.
int vh_get_mpp_type();
