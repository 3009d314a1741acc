// The per-invocation run context: object collectors, allocators, the message formatter, the
// once-only message record, the execution and database environments, the trace, the
// temporary-file manager, the runtime variables and the activity scheduler, made on the
// invocation's first call and torn down at its end.
#include "engine/execution/RunContext.h"

#include "engine/api/vhrptrel.h"
#include "engine/api/vhtrace.h"

#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/execution/VHPageAlignedGarbageCollectedMemoryAllocator.h"
#include "common/MessageFormatting/DuplicateSuppressingMessageProcessor.h"
#include "common/MessageFormatting/MessageFormatter.h"
#include "engine/execution/ValidationSettingsOfVarnholt.h"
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
#include "common/Generic/Utilities/InternalError.h"
#include "engine/execution/DatabaseEnvironment.h"
#include "engine/conversions/IcuUtilityCreatorOfVarnholt.h"
#include "engine/fields/RecordInstance.h"
#include "engine/execution/TLVExecutionEnvironment.h"
#include "engine/execution/vhclonemap.h"
#include "engine/reports/vhdatatypemanager.h"
#include "engine/sort/vhworker.h"
#include "engine/execution/vhActivityScheduler.h"
#include "engine/execution/vhruntimevariables.h"
#include "engine/execution/vhtemporaryfilemanager.h"

void runcontext_create_collectors() {
  RunContext* run = vhctx()->runContext;
  if (run->definitionCollector != nullptr || run->collector != nullptr ||
      run->metadataCollector != nullptr)
    reportInternalError("RunContext", __LINE__);
  run->definitionCollector = new ObjectCollector();
  run->collector = new ObjectCollector();
  run->metadataCollector = new ObjectCollector();
}

void runcontext_create_allocators() {
  RunContext* run = vhctx()->runContext;
  run->definitionAllocator = new DefaultGarbageCollectedMemoryAllocator();
  if (run->allocator == nullptr) run->allocator = new DefaultGarbageCollectedMemoryAllocator();
  run->pageAllocator = new VHPageAlignedGarbageCollectedMemoryAllocator();
}

void runcontext_create_message_formatter() {
  RunContext* run = vhctx()->runContext;
  if (run->formatter == nullptr) run->formatter = message_formatter_new(vhjoblog_is_xml(), 13);
}

void runcontext_destroy_collectors() {
  RunContext* run = vhctx()->runContext;
  delete run->definitionCollector;
  run->definitionCollector = nullptr;
  run->fileAttributes = nullptr;  // the definition collector owned it
  delete run->collector;
  run->collector = nullptr;
  run->sortworkReadBufferPool = nullptr;  // the main collector owned it
  run->metadataGenerators = nullptr;       // likewise
  delete run->metadataCollector;
  run->metadataCollector = nullptr;
}

void runcontext_destroy_allocators() {
  RunContext* run = vhctx()->runContext;
  delete run->definitionAllocator;
  run->definitionAllocator = nullptr;
  delete run->allocator;
  run->allocator = nullptr;
  delete run->pageAllocator;
  run->pageAllocator = nullptr;
}

void runcontext_destroy_message_formatter() {
  RunContext* run = vhctx()->runContext;
  if (run->formatter == nullptr) reportInternalError("RunContext", __LINE__);
  delete run->formatter;
  run->formatter = nullptr;
}

void vhpiini() {
  InvocationContext* ctx = vhctx();
  if (ctx->runContext == nullptr) {
    auto* run = static_cast<RunContext*>(vhgtmef(sizeof(RunContext)));
    std::memset(static_cast<void*>(run), 0, sizeof(RunContext));
    ctx->runContext = run;
  }
  RunContext* run = ctx->runContext;
  runcontext_create_collectors();
  runcontext_create_allocators();
  runcontext_create_message_formatter();
  // The Unicode services: the driver is loaded only when a service needs it.
  if (ctx->icuUtility == nullptr) {
    ctx->icuUtility = static_cast<ICUUtility*>(new IcuUtilityCreatorOfVarnholt());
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
      run->collector->add(processor);
      ctx->duplicateSuppressor = processor;
    }
  }
  // The message formatter writes values through the run's conversion environment.
  message_formatter_set_conversion_environment(
      run->formatter,
      runcontext_get_execution_environment()->getValueFormatConversionEnvironment());
  if (ctx->traceContext == nullptr) vhtrace_start();
  // The activity scheduler is made on its first use (vhactivityscheduler_get): sizing its first
  // pool asks the processor probe, which a run without activities need not wait for.
  vhtemporaryfilemanager_create();
  vhthread_master();  // the thread that sets the invocation up is its master thread
  vhperr_set_message_mode(1);
  vhdtmgr_init();
  vhdbenvironment_create();
  vhruntimevariables_create();
  validation_settings_create();
  // The invocation's current record, for the value-error reports of records in process.
  recordinstance_make_invocation_pair();
}

void vhpiini_term() {
  InvocationContext* ctx = vhctx();
  RunContext* run = ctx->runContext;
  if (run != nullptr && run->torndown != 0) return;
  // Workers a run left waiting on their queues (a road that keeps its CPU worker for the next
  // input, a run whose end never stopped them) are told to end and joined first: the queues, the
  // monitors and the free nodes they take from lie in the memory released below.
  vh_workers_end();
  if (run != nullptr) {
    run->torndown = 1;
    if (ctx->interruptHandlersInstalled != nullptr && *ctx->interruptHandlersInstalled == 1) {
      vhintr_handlers(0);
    }
    vhrpini_release_reports();
    // The pair lies in the general area, which goes below.
    recordinstance_set_current(nullptr, nullptr);
    vhdtmgr_term();
    vhruntimevariables_free();
    vhclonedmemorymap_destroy();
    if (ctx->traceContext != nullptr) vhtrace_end();
    // Temporary directories go while the message log still takes the ones left behind.
    vhtemporaryfilemanager_end();
    // The collectors' objects may hold the activity scheduler (activities they scheduled): they
    // go first, and the scheduler, which drains its pools, after them.
    runcontext_destroy_collectors();
    ctx->validationSettings = nullptr;  // the main collector owned them
    if (run->ownsScheduler != 0) {
      vhactivityscheduler_destroy();
      run->ownsScheduler = 0;
    }
    // The database connections go while the Unicode services and the formatter's conversion
    // environment, which their last reports may use, are still there.
    vhdbenvironment_destroy();
    // After the collectors: their comparators close collators through the driver's wrapper.
    delete static_cast<ICUUtility*>(ctx->icuUtility);
    ctx->icuUtility = nullptr;
    endExecutionEnvironment();
    // A set-up cut short has no formatter to destroy.
    if (run->formatter != nullptr) runcontext_destroy_message_formatter();
    runcontext_destroy_allocators();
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

namespace {
// Objects the code base makes for an invocation go to its run context's collector.
const bool kCurrentCollectorInstalled =
    (objectcollector_install_current(runcontext_get_object_collector), true);
}  // namespace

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

void runcontext_stop_activities() {
  if (vhactivityscheduler_exists()) vhactivityscheduler_abort();
}

int vhjoblog_is_xml() {
  const char* value = std::getenv("TLVJobLogFormat");
  return value != nullptr && std::strlen(value) < 255 && std::strcmp(value, "1") == 0 ? 1 : 0;
}
