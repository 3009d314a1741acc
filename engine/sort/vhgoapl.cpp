// The task runner; see vhgoapl.h.
//
// The command path runs the task through the application runner (start, options and end messages
// and the statistics report); the set-up path prepares it and hands it to the run dispatcher.
#include "engine/sort/vhgoapl.h"

#include "engine/api/vhcall.h"
#include "engine/api/vhcmd.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhversion.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhread.h"
#include "engine/language/vhtaskparse.h"
#include "engine/sort/vhcmsta.h"
#include "engine/sort/vhncph0.h"
#include "engine/sort/vhrunapp.h"
#include "engine/sort/vhtextsvc.h"

namespace {

// Phase 0 of the command path: the reader starts with a placeholder line and the automatic
// insert file's lines; the lexer's requests for more text then bring the command-line arguments
// and after them the lines of standard input, up to /END or the end of the input.
void defineFromCommandLine(TaskDefinition* task) {
  TaskTextReader* reader = vhread_invocation_reader();
  vhread_free_lines(reader);
  vh_new_child_node(reader, nullptr)->sourceType = kSourcePlaceholder;
  vhread_insert_file(reader, &reader->sources);
  reader->current = reader->first;
  reader->column = 1;
  SavedReturnRecords* saved = vhrc_save();
  vhrc_reset();
  ParseAndCompleteOptionAssignments(task, reader, &reader->sources);
  int severity = vhrc_severity();
  if (severity <= 2 && task->taskType == 0) task->taskType = 1;
  if (severity > 2) {
    vhrc_free_saved(saved);
    vhperr_raise(77, 1024, 0);
  }
  if (saved->call.severity > severity) vhrc_restore(saved);
  vhrc_free_saved(saved);
}

void applyInterruptOption(void*) { vhinvocation_init_signals(); }

RunStatistics* runTaskForCommand(void* argument) {
  auto* state = static_cast<StateRecord*>(argument);
  state->state = vhcoopex(state);
  return vh_application_statistics(state->applicationType);
}

void runTask(StateRecord* state, void* arguments) {
  auto* block = static_cast<TaskTextRequest*>(arguments);
  switch (block->kind) {
    case kTaskTextTerminal: {
      vhctx_set_run_mode(kRunModeCommand, 2);
      vhmsgctl_set_initialiser(vhmsgctl_init);
      if (vhcmd_show_product_id() != 0) vhbanner();
      defineFromCommandLine(state->task);
      state->state = 2;
      vh_prepare_run(state);
      RunApplicationRequest request{state->task, applyInterruptOption, nullptr, runTaskForCommand,
                                    state};
      vhrunapp(&request);
      return;
    }
    case kTaskTextInMemory:
      vhncph0_define_and_prepare(block->text, block->textLength, block->sourceBuffer,
                                 block->sourceLength, block->targetBuffer, block->targetLength,
                                 nullptr, state->task);
      state->state = 3;
      break;
    default:
      // The old command interface and unknown kinds are refused, never a stop of the process.
      vhperr_raise(269, 1024, 0);
  }
  vhinvocation_init_signals();
  state->state = vhcoopex(state);
}

}  // namespace

void vhgoapl(TaskTextRequest* request, CallResult* result, int* handle) {
  vhcall(runTask, request, StatePair{0, 0}, result, handle);
}
