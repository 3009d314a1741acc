// Worker registry and busy counters. Workers start with the sort core; until then an invocation
// has no registry and the failure-path stop has nothing to stop.
#include "engine/api/vhworker.h"

#include "engine/api/InvocationContext.h"

void vhworker_stop_kind(int) {
  if (vhctx()->workerRegistry == nullptr) return;
}

void vhworker_stop_all_now() {
  if (vhctx()->workerRegistry == nullptr) return;
}

void vhbusy_reset(BusyCounters* counters) {
  if (counters == nullptr) return;
  for (int32_t& count : counters->counts) count = 0;
}
