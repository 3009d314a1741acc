// Liveness and stop checks that the run-time waits run between their waits.
#include "engine/sort/vhchkliv.h"

#include <atomic>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/sort/vhrtsvc.h"

void vh_request_stop() {
  std::atomic_ref<std::int32_t>(vhctx()->runtime.stopRequested).store(1);
}

void vh_check_stop_request() {
  InvocationContext* context = vhctx();
  if (std::atomic_ref<std::int32_t>(context->runtime.stopRequested).load() == 0) return;
  if (vhctx_in_error_cleanup()) return;
  vhperr_raise(77, 1024, 0);
}

void vh_check_liveness() {
  if (vhismast()) vh_check_stop_request();
}

void vhqueue_timeout_hook(InvocationQueue*, int) {}
