// The join application's holder: the side of the join the caller addresses and the join's own
// state. The join itself (its sides as sub-invocations, matching and output) is the join run's.
#pragma once

#include <cstdint>

struct StateRecord;
struct RunStatistics;

// What the holder needs of the running join.
struct JoinRunState {
  int32_t sideCount;
  RunStatistics* statistics;
};

struct JoinHolder {
  int32_t side;        // 1 first, 2 second
  JoinRunState* join;  // none until the join path made it
};

// Runs a join task (application type 4): the holder with the side the caller selected before
// the run (the first side when none was), then the join path, which is not built yet (1402).
void vhjoin_run(StateRecord* state);

// The invocation's holder, or none.
JoinHolder* vhjoin_holder();

// The running join's statistics block (it also holds the figures of every side); the internal
// error "VHCJA" when the invocation holds no join or its join state was not made.
RunStatistics* vhjoin_statistics();
