// The invocation's request queue; see vhgetrq.h.
#include "engine/definitions/vhgetrq.h"

#include "engine/api/InvocationContext.h"

InvocationQueue* vh_get_request_queue() { return vhctx()->runtime.requestQueue; }
