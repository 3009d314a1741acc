// The task runner; see vhgoapl.h.
//
// Both paths run the task through the application runner (start, options and end messages and
// the statistics report): the command path reads the task from the terminal, the one-shot sort
// defines it from the caller's text and buffers.
#include "engine/tasks/vhgoapl.h"

#include "engine/api/vhcall.h"
#include "engine/api/vhcmd.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhversion.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/execution/ApplicationPlanner.h"
#include "engine/language/vhread.h"
#include "engine/language/vhtaskparse.h"
#include "engine/tasks/vhcmsta.h"
#include "engine/tasks/vhncph0.h"
#include "engine/tasks/vhrunapp.h"
#include "engine/sort/vhtextsvc.h"

namespace {

RunStatistics* runTaskForCommand(void* argument) {
  auto* state = static_cast<StateRecord*>(argument);
  state->state = vhcoopex(state);
  if (state->runnable != nullptr) {
    // A planned run: its figures are the application's, which a one-shot run ends at once.
    RunStatistics* figures = runnableapplication_get_statistics(state->runnable);
    runnableapplication_end(state->runnable);
    state->runnable = nullptr;
    return figures;
  }
  return vh_application_statistics(state->applicationType);
}

void runTask(StateRecord* state, void* arguments) {
  auto* block = static_cast<TaskTextRequest*>(arguments);
  switch (block->kind) {
    case kTaskTextTerminal: {
      vhctx_set_run_mode(kRunModeCommand, 1);
      vhmsgctl_set_initialiser(vhmsgctl_init);
      if (vhcmd_show_product_id() != 0) vhbanner();
      vhncph0_from_terminal(&state->task);
      state->state = 3;  // phase 0 validated the options
      RunApplicationRequest request{state->task, vh_apply_interrupt_option, nullptr,
                                    runTaskForCommand, state};
      vhrunapp(&request);
      return;
    }
    case kTaskTextInMemory: {
      vhncph0_define_and_prepare(block->text, block->textLength, block->sourceBuffer,
                                 block->sourceLength, block->targetBuffer, block->targetLength,
                                 nullptr, state->task);
      state->state = 3;
      // The one-shot run is a run like the command's: its start, options and end messages and
      // its statistics report.
      RunApplicationRequest request{state->task, vh_apply_interrupt_option, nullptr,
                                    runTaskForCommand, state};
      vhrunapp(&request);
      return;
    }
    default:
      // The old command interface and unknown kinds are refused, never a stop of the process.
      vhperr_raise(269, 1024, 0);
  }
}

}  // namespace

void vhgoapl(TaskTextRequest* request, CallResult* result, int* handle) {
  vhcall(runTask, request, StatePair{0, 0}, result, handle);
}
