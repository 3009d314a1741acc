// Counters of operations in progress. They are changed by the invocation's thread and by I/O
// workers, so every change is atomic.
#include "engine/api/vhbusy.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhworker.h"

BusyCounters* vhbusy_counters() {
  InvocationContext* ctx = vhctx();
  if (ctx->busyCounters == nullptr) {
    auto* counters = static_cast<BusyCounters*>(vhgtmef(sizeof(BusyCounters)));
    for (int32_t& count : counters->counts) count = 0;
    ctx->busyCounters = counters;
  }
  return ctx->busyCounters;
}

namespace {

// The counter slot of a kind: 0-3 their own, any other kind the "other I/O" slot.
int slotOf(int kind) { return kind >= 0 && kind <= 3 ? kind : 4; }

}  // namespace

void vhbusy_enter(int kind) {
  __atomic_add_fetch(&vhbusy_counters()->counts[slotOf(kind)], 1, __ATOMIC_ACQ_REL);
}

void vhbusy_leave(int kind) {
  __atomic_sub_fetch(&vhbusy_counters()->counts[slotOf(kind)], 1, __ATOMIC_ACQ_REL);
}

int32_t vhbusy_total() {
  const BusyCounters* counters = vhctx()->busyCounters;
  if (counters == nullptr) return 0;
  int32_t total = 0;
  for (const int32_t& count : counters->counts) total += __atomic_load_n(&count, __ATOMIC_ACQUIRE);
  return total;
}
