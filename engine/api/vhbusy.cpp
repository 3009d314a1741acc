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

void vhbusy_enter(int kind) {
  __atomic_add_fetch(&vhbusy_counters()->counts[kind], 1, __ATOMIC_ACQ_REL);
}

void vhbusy_leave(int kind) {
  __atomic_sub_fetch(&vhbusy_counters()->counts[kind], 1, __ATOMIC_ACQ_REL);
}

int vhbusy_idle() {
  const BusyCounters* counters = vhbusy_counters();
  for (const int32_t& count : counters->counts) {
    if (__atomic_load_n(&count, __ATOMIC_ACQUIRE) != 0) return 0;
  }
  return 1;
}
