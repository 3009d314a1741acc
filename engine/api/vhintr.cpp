// Interrupt handler switching. The handlers themselves and their use counts come with the signal
// services; until then only the invocation's flags follow the requests.
#include "engine/api/vhintr.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhversion.h"
#include "engine/api/vhinvoc.h"

void vhintr_handlers(int on) {
  vhinvocation_set_signal_flag(on);
  InvocationContext* ctx = vhctx();
  if (ctx->interruptHandlersInstalled == nullptr) {
    ctx->interruptHandlersInstalled = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
    *ctx->interruptHandlersInstalled = 0;
  }
  *ctx->interruptHandlersInstalled = on;
}
