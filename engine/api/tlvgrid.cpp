// The grid-computing exports of the tlv family: a task is rewritten so that one process reads its
// share of the data from a descriptor and writes its output to descriptors or partitions.
#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhstates.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/execution/vhgrid.h"
#include "talvane/tlv.h"

namespace {

template <class Work>
int onDefinedGridTask(int handle, Work work) {
  CallResult result{};
  vhcall(
      [](StateRecord* state, void* arguments) {
        (*static_cast<Work*>(arguments))(state->task);
      },
      &work, call_states::definition_setters, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

}  // namespace

int tlv_add_source_for_grid_computing(const char* name, int length, int descriptor, int handle) {
  return onDefinedGridTask(handle, [=](TaskDefinition* task) {
    vhgrid_add_source(name, length, descriptor, vhgrid_new_template(task), task);
  });
}

int tlv_add_target_for_grid_computing(const char* name, int length, int descriptor, int handle) {
  return onDefinedGridTask(handle, [=](TaskDefinition* task) {
    vhgrid_add_target(name, length, descriptor, vhgrid_new_template(task), task);
  });
}

int tlv_setup_input_side_for_grid_computing(const char* name, int length, int descriptor,
                                            int flag, int handle) {
  return onDefinedGridTask(handle, [=](TaskDefinition* task) {
    if (flag != 0) task->copyOrder = 1;
    const GridFileTemplate* format = vhgrid_new_template(task);
    task->collectCount = 0;
    task->ignoreRecordCount = 0;
    task->skipRecordCount = 0;
    task->stopAfterCount = 0;
    task->taskSelections = nullptr;
    task->taskSelectionsTail = nullptr;
    if (JoinSide* side = task->currentJoinSide) {
      side->inputs.head = side->inputs.tail = nullptr;
      JoinSide* other = side != task->joinSides ? task->joinSides : task->joinSidesTail;
      task->inputList.head = other != nullptr ? other->inputs.head : nullptr;
      task->inputList.tail = other != nullptr ? other->inputs.tail : nullptr;
      if (task->inputList.tail != nullptr) task->inputList.tail->next = nullptr;
    } else {
      task->inputList.head = task->inputList.tail = nullptr;
    }
    vhgrid_add_source(name, length, descriptor, format, task);
  });
}

int tlv_setup_output_side_for_grid_computing(int handle) {
  return onDefinedGridTask(handle, [](TaskDefinition* task) {
    task->outputList.head = nullptr;
    task->outputList.tail = nullptr;
  });
}

// The partition schemes and the grid analysis belong to planned execution, which is not built:
// these calls end with the not-built message after their own steps.
int tlv_add_partition_for_grid_computing(const char*, int, int, int handle) {
  return onDefinedGridTask(handle, [](TaskDefinition* task) {
    vhgrid_new_template(task);
    vh_raise_not_built("not built: grid computing");
  });
}

int tlv_can_run_on_grid(int*, int*, int*, int*, char**, int*, int handle) {
  return onDefinedGridTask(handle,
                       [](TaskDefinition*) { vh_raise_not_built("not built: grid computing"); });
}
