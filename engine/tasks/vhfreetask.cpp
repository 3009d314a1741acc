// Freeing a task. The definition records themselves live in the invocation's memory areas and go
// with them; the task's files and field lists are released through the task's own routines.
#include "engine/tasks/vhfreetask.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsymb.h"

void vh_free_task(TaskDefinition** slot) {
  TaskDefinition* task = *slot;
  if (task == nullptr) return;
  vhtask_release_field_lists(task);
  vhtask_close_files(task);
  vhsymb_free();
  InvocationContext* ctx = vhctx();
  if (ctx->firstTask == task) ctx->firstTask = nullptr;
  void* block = task;
  vhfrmef(&block);
  *slot = nullptr;
}
