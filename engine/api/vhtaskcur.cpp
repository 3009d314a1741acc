/*
 * Answers two lookups: the current task, read from the invocation's state and null without one,
 * and a database output's specification, taken only for target type 8.
 */
#include "engine/api/vhtaskcur.h"

#include "engine/api/vhinvstate.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhsrctyp.h"

TaskDefinition* vhtask_current() {
  InvocationState* state = vhinvocation_state();
  return state != nullptr ? state->record.task : nullptr;
}

void* vhtgt_database_spec(const OutputEntry* output) {
  if (vhgtotyp(output) != 8) return nullptr;
  const auto* part = static_cast<const TargetBufferPart*>(output->targetSpecification->specPart);
  return part->databaseTarget;
}
