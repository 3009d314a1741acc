// Completion of a task's options; see vhtaskopt.h.
#include "engine/definitions/vhtaskopt.h"

#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhscan.h"

namespace {

// A warning at a kept text position.
void warnAt(int number, const TextPosition& at) {
  // Start and end are the same point, as only one position was kept.
  TokenLocation location{const_cast<TaskTextLine*>(at.line), at.column,
                         const_cast<TaskTextLine*>(at.line), at.column};
  vhperr(number, 2, at.line != nullptr ? &location : nullptr, 0);
}

}  // namespace

// Must run after parsing, when the first source is known. Task type 4 is the join.
void vhtask_complete_options(TaskDefinition* task) {
  InputList& inputs = task->inputList;
  if (task->taskType == 4) {
    if (inputs.dataSize != 0) {
      inputs.dataSize = 0;
      warnAt(2103, inputs.dataSizeLocation);
    }
    return;
  }
  InputEntry* first = inputs.head;
  if (first == nullptr || first->dataSize == 0) return;
  if (inputs.dataSize == 0) {
    // Size and unit move together; the number means nothing without its unit.
    inputs.dataSize = first->dataSize;
    inputs.dataSizeUnit = first->dataSizeUnit;
  } else {
    // The task's own size stays in force.
    warnAt(226, first->location);
  }
}
