// Invocation state, run modes and the task set-up; see vhinvstate.h.
#include "engine/api/vhinvstate.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/DefinitionErrorProcessor.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhversion.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhtt.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhsymb.h"

// The new state replaces whatever pointer the context held before, and its block belongs to the
// invocation's general area. There is no null check because vhgtmef raises an error instead of
// returning null.
InvocationState* vhinvocation_new_state(int creatingHandle) {
  auto* state = static_cast<InvocationState*>(vhgtmef(sizeof(InvocationState)));
  // vhgtmef does not clear its blocks and may even fill them with 0xFF, so this zeroing is what
  // makes record.task null until vh_task_reset sets it.
  std::memset(static_cast<void*>(state), 0, sizeof(InvocationState));
  state->creatingInvocation = creatingHandle;
  vhctx()->state = state;
  return state;
}

InvocationState* vhinvocation_state() { return vhctx()->state; }

bool vhinvocation_is_child() {
  InvocationState* state = vhctx()->state;
  return state != nullptr && state->creatingInvocation != 0;
}

int vhinvocation_parent_or_current() {
  InvocationState* state = vhctx()->state;
  if (state != nullptr && state->creatingInvocation != 0) return state->creatingInvocation;
  return vhinvocation_current();
}

// Does nothing until a state exists and vh_task_reset has put a task in its record, so it has to
// run after both.
void vhinvocation_init_signals() {
  InvocationState* state = vhctx()->state;
  if (state == nullptr || state->record.task == nullptr) return;
  TaskDefinition* task = state->record.task;
  vhmsg_apply_task_settings(task, 0);
  int option = task->interruptOption;
  // The flag is kept in the state as well as passed on. Option 2 gives 1 and option 1 gives 0.
  state->perCallInterrupt = (option == 0 || option == 2) ? 1 : 0;
  vhintr_handlers(state->perCallInterrupt);
}

void vh_apply_interrupt_option(void*) { vhinvocation_init_signals(); }

// Because 0 and 2 mean "no change", a cell that has moved away from them cannot be set back here.
// On a new context, (5, 2) leaves 5 and 2, and a following (0, 1) leaves 5 and 1.
void vhctx_set_run_mode(int runMode, int secondMode) {
  InvocationContext* ctx = vhctx();
  if (ctx->runMode == nullptr) {
    ctx->runMode = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
    *ctx->runMode = 0;
  }
  if (ctx->secondMode == nullptr) {
    ctx->secondMode = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
    *ctx->secondMode = 2;
  }
  if (runMode != 0) *ctx->runMode = runMode;
  if (secondMode != 2) *ctx->secondMode = secondMode;
}

// Reading does not create the cell, so it may come before any vhctx_set_run_mode call.
void vhctx_get_run_mode(int* runMode) {
  int32_t* cell = vhctx()->runMode;
  *runMode = cell != nullptr ? *cell : 0;
}

void vh_task_reset(TaskDefinition** task) {
  if (*task != nullptr) {
    // Lists, files and working memory are released while the task still points to them, since
    // vhipstrc below zeroes the whole structure.
    vhtask_release_field_lists(*task);
    vhtask_close_files(*task);
    vhtask_clear_working_memory(*task);
  } else {
    *task = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
    // Reached only when a task is first made; clearing an existing one does not call vhtt_create
    // again.
    if (vhswitch_any_timetrace()) vhtt_create();
  }
  vhipstrc(*task);
  // The flag was just set by vhipstrc from the debug switch, so this test must follow it, and it
  // comes before the run mode is read below.
  if ((*task)->debugFlag != 0) vh_set_interactive_run_mode();
  InvocationState* state = vhctx()->state;
  if (state != nullptr) state->record.task = *task;
  vhsymb_init();
  int runMode = 0;
  vhctx_get_run_mode(&runMode);
  if (runMode == 3 || runMode == 6) vhinterr("VHOLDLI", 1);
  vhscan_init();
}

void vhipstrc(TaskDefinition* task) {
  if (task == nullptr) reportInternalError("vhipstrc", 98);
  // Zeroing comes first, so fields not assigned below start as 0 or null. Any resource the old
  // contents pointed to must already be released.
  std::memset(static_cast<void*>(task), 0, sizeof(TaskDefinition));
  InvocationContext* ctx = vhctx();
  // Keeps the first task initialised in this invocation; later tasks do not replace it.
  if (ctx->firstTask == nullptr) ctx->firstTask = task;
  task->recordState = 1;
  task->taskType = 0;
  for (int32_t& setting : task->numericSettings) setting = -1;
  task->memoryFraction = -1.0;
  for (int32_t& option : task->optionFields) option = 1;
  task->warningLimit = -1;
  task->displayRecord = 1;
  task->outputRecordCount = -1;
  task->sortworkDirectoryCount = -1;
  task->recordCountSetting = -1;
  task->cobolSettings.cobolDialect = 1;
  // Short key fields: character and routine-compared parts may be padded, and /PADBYTE pads
  // key parts too.
  task->characterKeyPad = 1;
  task->keyPadAllowed = 1;
  task->debugFlag = vhswitch_debug() ? 1 : 0;
  task->definitionErrorProcessor = DefinitionErrorProcessor::create();
}
