// The invocation's request queue; see vhgetrq.h.
#include "engine/definitions/vhgetrq.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhqueue.h"

InvocationQueue* vh_get_request_queue() { return vhctx()->runtime.requestQueue; }

int vh_ensure_request_queue() {
  RuntimeServices& runtime = vhctx()->runtime;
  if (runtime.requestQueue != nullptr) return 1;
  // The monitor comes first: when it cannot be made, no queue is created and the pointer stays
  // null, so a later call tries again.
  if (vhqueue_monitor_ensure() == 0) return 0;
  runtime.requestQueue = vhinitq();
  return runtime.requestQueue != nullptr ? 1 : 0;
}
