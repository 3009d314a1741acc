// The per-invocation run context: object collectors, allocators, the message formatter, the
// once-only message record, the runtime variables and the activity scheduler, made on the
// invocation's first call and torn down at its end. The trace and the temporary-file manager
// join it with their modules.
#include "engine/modules/RunContext.h"

#include "engine/api/vhrptrel.h"
#include "engine/api/vhtrace.h"

#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/modules/VHPageAlignedGarbageCollectedMemoryAllocator.h"
#include "common/MessageFormatting/DuplicateSuppressingMessageProcessor.h"
#include "common/MessageFormatting/MessageFormatter.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhversion.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/modules/IcuUtilityCreatorOfVarnholt.h"
#include "engine/modules/vhActivityScheduler.h"
#include "engine/modules/vhruntimevariables.h"
#include "engine/modules/vhtemporaryfilemanager.h"

void vhpiini() {
  InvocationContext* ctx = vhctx();
  if (ctx->runContext == nullptr) {
    auto* run = static_cast<RunContext*>(vhgtmef(sizeof(RunContext)));
    run->formatter = nullptr;
    run->collector = new ObjectCollector();
    run->allocator = nullptr;
    run->torndown = 0;
    run->runtimeVariables = nullptr;
    run->definitionCollector = new ObjectCollector();
    run->metadataCollector = new ObjectCollector();
    run->definitionAllocator = new DefaultGarbageCollectedMemoryAllocator();
    run->pageAllocator = new VHPageAlignedGarbageCollectedMemoryAllocator();
    run->ownsScheduler = 0;
    run->temporaryFiles = nullptr;
    ctx->runContext = run;
    vhtemporaryfilemanager_create();
  }
  if (ctx->duplicateSuppressor == nullptr) {
    // Nested invocations share their creator's once-only registry.
    InvocationContext* creator = nullptr;
    if (vhinvocation_is_child()) {
      creator = g_vhSlots[vhinvocation_slot_of(vhinvocation_parent_or_current())].context.load();
    }
    if (creator != nullptr && creator->duplicateSuppressor != nullptr) {
      ctx->duplicateSuppressor = creator->duplicateSuppressor;
    } else {
      auto* processor = new DuplicateSuppressingMessageProcessor();
      ctx->runContext->collector->add(processor);
      ctx->duplicateSuppressor = processor;
    }
  }
  if (ctx->runContext->allocator == nullptr) {
    ctx->runContext->allocator = new DefaultGarbageCollectedMemoryAllocator();
  }
  if (ctx->runContext->formatter == nullptr) {
    ctx->runContext->formatter = message_formatter_new(vhjoblog_is_xml(), 13);
  }
  // The Unicode services: the driver is loaded only when a service needs it.
  if (ctx->icuUtility == nullptr) {
    ctx->icuUtility = static_cast<ICUUtility*>(new IcuUtilityCreatorOfVarnholt());
  }
  if (ctx->traceContext == nullptr) vhtrace_start();
  // The activity scheduler is made on its first use (vhactivityscheduler_get): sizing its first
  // pool asks the processor probe, which a run without activities need not wait for.
  vhthread_master();  // the thread that sets the invocation up is its master thread
  vhperr_set_message_mode(1);
  vhruntimevariables_create();
}

void vhpiini_term() {
  InvocationContext* ctx = vhctx();
  RunContext* run = ctx->runContext;
  if (run != nullptr) {
    if (run->torndown != 0) return;
    run->torndown = 1;
    if (ctx->interruptHandlersInstalled != nullptr && *ctx->interruptHandlersInstalled == 1) {
      vhintr_handlers(0);
    }
    vhruntimevariables_free();
    if (ctx->traceContext != nullptr) vhtrace_end();
    vhrpini_release_reports();
    // Temporary directories go while the message log still takes the ones left behind.
    vhtemporaryfilemanager_end();
    // The collectors' objects may hold the activity scheduler (activities they scheduled): they
    // go first, and the scheduler, which drains its pools, after them.
    delete run->definitionCollector;
    run->definitionCollector = nullptr;
    delete run->collector;
    run->collector = nullptr;
    delete run->metadataCollector;
    run->metadataCollector = nullptr;
    // After the collectors: their comparators close collators through the driver's wrapper.
    delete static_cast<ICUUtility*>(ctx->icuUtility);
    ctx->icuUtility = nullptr;
    if (run->ownsScheduler != 0) {
      vhactivityscheduler_destroy();
      run->ownsScheduler = 0;
    }
    delete run->formatter;
    run->formatter = nullptr;
    delete run->definitionAllocator;
    run->definitionAllocator = nullptr;
    delete run->allocator;
    run->allocator = nullptr;
    delete run->pageAllocator;
    run->pageAllocator = nullptr;
  }
  vhmsglog_close();
  vhmem_release_all();
  ctx->runContext = nullptr;
}

MessageFormatter* runcontext_get_message_formatter() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->formatter : nullptr;
}

ObjectCollector* runcontext_get_object_collector() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->collector : nullptr;
}

DefaultGarbageCollectedMemoryAllocator* runcontext_get_memory_allocator() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->allocator : nullptr;
}

ObjectCollector* runcontext_get_first_object_collector() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->definitionCollector : nullptr;
}

ObjectCollector* runcontext_get_metadata_object_collector() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->metadataCollector : nullptr;
}

DefaultGarbageCollectedMemoryAllocator* runcontext_get_definition_memory_allocator() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->definitionAllocator : nullptr;
}

GarbageCollectedMemoryAllocator* runcontext_get_page_aligned_allocator() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->pageAllocator : nullptr;
}

void runcontext_stop_activities() {}

int vhjoblog_is_xml() {
  const char* value = std::getenv("TLVJobLogFormat");
  return value != nullptr && std::strlen(value) < 255 && std::strcmp(value, "1") == 0 ? 1 : 0;
}
