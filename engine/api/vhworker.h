// Worker registry and busy counters of an invocation, as the failed-call clean-up uses them.
#pragma once

#include <cstdint>

struct BusyCounters {
  int32_t counts[5];
};

// Stops the workers of a kind and waits for them; kind 2 means every worker.
void vhworker_stop_kind(int kind);
// Stops every worker of the invocation at once (failed-call clean-up).
void vhworker_stop_all_now();
// Sets every counter to 0; nothing without counters.
void vhbusy_reset(BusyCounters* counters);
