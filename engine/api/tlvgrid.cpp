// The grid-computing exports of the tlv family: a task is rewritten so that one process reads its
// share of the data from a descriptor and writes its output to descriptors or partitions.
#include <cstdlib>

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

// Gives the work the task alone, not the whole state. The work is a parameter held in this frame,
// and vhcall reaches it through the void pointer.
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
    // The template is an argument, so it is derived from the task before the new source is added
    // to it.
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
    // Must come before the lists are emptied below: the template is derived from the task while
    // its old sources are still in place.
    const GridFileTemplate* format = vhgrid_new_template(task);
    // Counts and selections of the whole task are dropped, so that none of them applies to the
    // source that replaces this side.
    task->collectCount = 0;
    task->ignoreRecordCount = 0;
    task->skipRecordCount = 0;
    task->stopAfterCount = 0;
    task->taskSelections = nullptr;
    task->taskSelectionsTail = nullptr;
    if (JoinSide* side = task->currentJoinSide) {
      side->inputs.head = side->inputs.tail = nullptr;
      // Finds the opposite side of a join: the first side if another one is current, else the
      // last. With sides A and B, A gives B and B gives A. With one side only it finds that side
      // again, whose list was just emptied.
      JoinSide* other = side != task->joinSides ? task->joinSides : task->joinSidesTail;
      task->inputList.head = other != nullptr ? other->inputs.head : nullptr;
      task->inputList.tail = other != nullptr ? other->inputs.tail : nullptr;
      // The task's list now holds the other side's sources alone; cutting after the tail keeps a
      // walk from running past them.
      if (task->inputList.tail != nullptr) task->inputList.tail->next = nullptr;
    } else {
      task->inputList.head = task->inputList.tail = nullptr;
    }
    vhgrid_add_source(name, length, descriptor, format, task);
  });
}

int tlv_setup_output_side_for_grid_computing(int handle) {
  return onDefinedGridTask(handle, [](TaskDefinition* task) {
    // The entries are only unlinked, not freed; inputs and keys stay as they are.
    task->outputList.head = nullptr;
    task->outputList.tail = nullptr;
  });
}

int tlv_add_partition_for_grid_computing(const char* value, int length, int tag, int handle) {
  return onDefinedGridTask(handle, [=](TaskDefinition* task) {
    vhgrid_add_partition(value, length, tag, vhgrid_new_template(task), task);
  });
}

// The mask, the first counter and the target counter of the analysis; the third counter is 0.
int tlv_can_run_on_grid(int* mask, int* first, int* second, int* third, char** reason,
                        int* reasonLength, int handle) {
  return onDefinedGridTask(handle, [=](TaskDefinition* task) {
    GridAnalysis analysis{};
    vhgrid_analyse(task, &analysis);
    if (mask != nullptr) *mask = analysis.bits;
    if (first != nullptr) *first = analysis.firstCounter;
    if (second != nullptr) *second = analysis.targetCounter;
    if (third != nullptr) *third = 0;
    if (reasonLength != nullptr) *reasonLength = analysis.reasonsLength;
    // Ownership of the reason text passes to the caller, who releases it with
    // tlv_free_allocated_memory. If the caller does not want it, it is freed here, or it would
    // leak.
    if (reason != nullptr) {
      *reason = analysis.reasons;
    } else {
      std::free(analysis.reasons);
    }
  });
}
