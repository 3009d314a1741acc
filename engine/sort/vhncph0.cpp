// Running a task; see vhncph0.h.
//
// Option validation and the applications (sort, merge, copy, join, aggregate) are not part of the
// library yet. Validation and the run dispatcher refuse every task with message 269 "unsupported
// option" (severity 32, terminating under the call interface), so no task is ever reported as
// run; the end routines have nothing to end.
#include "engine/sort/vhncph0.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhcktask.h"
#include "engine/language/vhread.h"
#include "engine/language/vhtaskparse.h"

namespace {

// Keeps the saved records when they were more severe than what the step produced; raises 77
// when the step found errors.
void finishStep(SavedReturnRecords* saved) {
  int severity = vhrc_severity();
  if (severity > 2) {
    vhrc_free_saved(saved);
    vhperr_raise(77, 1024, 0);
  }
  if (saved->call.severity > severity) vhrc_restore(saved);
  vhrc_free_saved(saved);
}

}  // namespace

void vhncph0_define_from_text(TaskDefinition* task, const char* text, int length) {
  TaskTextReader* reader = vhread_invocation_reader();
  vhread_program_text(reader, &reader->sources, text, length);
  SavedReturnRecords* saved = vhrc_save();
  vhrc_reset();
  ParseAndCompleteOptionAssignments(task, reader, &reader->sources);
  if (vhrc_severity() <= 2 && task->taskType == 0) task->taskType = 1;
  finishStep(saved);
}

void vhncph0_define_and_prepare(const char* text, int length, void* sourceBuffer, int,
                                void* targetBuffer, int*, void*, TaskDefinition* task) {
  if (task->debugFlag != 0) vhctx_set_run_mode(kRunModeDebug, 2);
  if (length <= 0 || text == nullptr) vhperr_raise(217, 1024, 0);  // no text to read
  vhncph0_define_from_text(task, text, length);
  // The task has no caller-buffer source or target until the source and target statements exist.
  if (sourceBuffer != nullptr) vhperr_raise(213, 1024, 0);
  if (targetBuffer != nullptr) vhperr_raise(215, 1024, 0);
  vhncph0_prepare(task);
}

void vhncph0_prepare(TaskDefinition* task) {
  SavedReturnRecords* saved = vhrc_save();
  vhrc_reset();
  vhvcopt(task);
  finishStep(saved);
}

void vh_prepare_run(StateRecord* state) {
  if (state->state != 3) vhncph0_prepare(state->task);
  state->state = 3;
}

// The fields, conditions and selections of the task are checked first, so that their faults are
// reported before the task is refused.
void vhvcopt(TaskDefinition* task) {
  vh_check_task_fields(task);
  vhperr(269, 32, nullptr, 0);
}

int vhcoopex(StateRecord*) {
  vhperr(269, 32, nullptr, 0);
  return 7;
}

void vhsort_end() {}
void vhmerge_end() {}
void vhcopy_end() {}
void vhjoin_end() {}
void vh_aggregate_end() {}

int vhjoin_side_count() { return 0; }
