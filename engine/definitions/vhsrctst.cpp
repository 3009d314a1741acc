// Source and target tests of the statements that add sources and targets; see vhsrctst.h.
#include "engine/definitions/vhsrctst.h"

#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/records/vhvmix.h"

namespace {

// 1 when the run mode allows a source or target of the kind; else 267 (when reporting) and 0.
int runModeAllows(int kind, int report, const TokenLocation* location) {
  if (kind == kKindFile || kind == kKindDatabase) return 1;
  int runMode = 0;
  vhctx_get_run_mode(&runMode);
  if (runMode == kRunModeDebug || runMode == kRunModeProgram) return 1;
  if (report != 0) vhperr(267, 32, location, 0);
  return 0;
}

}  // namespace

int vhsource_test(int kind, TaskDefinition* task, int report, const TokenLocation* location) {
  if (task->inputList.hideFromSetSource != 0) return 1;
  if (runModeAllows(kind, report, location) == 0) return 0;
  const InputList* inputs =
      task->currentJoinSide != nullptr ? &task->currentJoinSide->inputs : &task->inputList;
  return vhvmixip(kind, inputs, report);
}

int vhtarget_test(int kind, TaskDefinition* task, int report, const TokenLocation* location) {
  if (task->outputList.hideFromSetTarget != 0) return 1;
  if (runModeAllows(kind, report, location) == 0) return 0;
  return vhvmixop(kind, &task->outputList, report);
}
