// The per-invocation run context. Holds the message formatter for now; the allocators, object
// collectors, trace, activity scheduler and temporary files join it with their modules.
#include "engine/modules/RunContext.h"

#include <cstdlib>
#include <cstring>

#include "common/MessageFormatting/MessageFormatter.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/runtime_pending.h"
#include "engine/api/vhperr.h"

void vhpiini() {
  InvocationContext* ctx = vhctx();
  if (ctx->runContext == nullptr) {
    auto* run = static_cast<RunContext*>(vhgtmef(sizeof(RunContext)));
    run->formatter = nullptr;
    run->torndown = 0;
    ctx->runContext = run;
  }
  if (ctx->runContext->formatter == nullptr) {
    ctx->runContext->formatter = message_formatter_new(vhjoblog_is_xml(), 13);
  }
  vhthread_master();  // the thread that sets the invocation up is its master thread
  vhperr_set_message_mode(1);
}

void vhpiini_term() {
  InvocationContext* ctx = vhctx();
  RunContext* run = ctx->runContext;
  if (run != nullptr) {
    if (run->torndown != 0) return;
    run->torndown = 1;
    delete run->formatter;
    run->formatter = nullptr;
  }
  vhmem_release_all();
  ctx->runContext = nullptr;
}

MessageFormatter* runcontext_get_message_formatter() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->formatter : nullptr;
}

void runcontext_stop_activities() {}

int vhjoblog_is_xml() {
  const char* value = std::getenv("TLVJobLogFormat");
  return value != nullptr && std::strlen(value) < 255 && std::strcmp(value, "1") == 0 ? 1 : 0;
}
