// The grid-computing exports of the tlv family: a task is rewritten so that one process reads its
// share of the data from a descriptor and writes its output to descriptors or partitions.
#include <cstring>

#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhstates.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/execution/RunContext.h"
#include "talvane/tlv.h"

// The record layout of the stream a grid source or target carries, copied from the task's first
// plain file source (all zero when there is none).
struct GridComputingStreamFormat {
  uint32_t recordFormat;
  ByteText* recordTerminator;
  int32_t maxRecordLength;
  int32_t minRecordLength;
  int32_t encoding;       // 8 when the source has no file part
  int32_t byteOrderMark;  // 0 when none
};

namespace {

template <class Work>
int onDefinedTask(int handle, Work work) {
  CallResult result{};
  vhcall(
      [](StateRecord* state, void* arguments) {
        (*static_cast<Work*>(arguments))(state->task);
      },
      &work, call_states::definition_setters, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

// The sources a grid call looks at: the current join side's, else the task's.
InputList* gridSources(TaskDefinition* task) {
  return task->currentJoinSide != nullptr ? &task->currentJoinSide->inputs : &task->inputList;
}

ByteText* copyTerminator(const ByteText* terminator) {
  if (terminator == nullptr) return nullptr;
  auto* copy = static_cast<ByteText*>(vhgtmps(sizeof(ByteText)));
  *copy = *terminator;
  return copy;
}

// Makes a stream format from the first plain file source; registered with the invocation.
GridComputingStreamFormat* makeStreamFormat(TaskDefinition* task) {
  auto* format = new GridComputingStreamFormat{};
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) vhinterr("tlv_grid", 1);
  collector->add(format);
  InputList* list = gridSources(task);
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    if (vhgtityp(entry) == 1) {
      auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
      auto* file = static_cast<FileSourcePart*>(spec->specPart);
      format->recordFormat = spec->recordFormat;
      format->recordTerminator = copyTerminator(spec->recordTerminator);
      format->maxRecordLength = entry->maxRecordLength;
      format->minRecordLength = entry->minRecordLength;
      format->encoding = file != nullptr ? file->encoding : 8;
      format->byteOrderMark = file != nullptr ? file->byteOrderMark : 0;
      break;
    }
    if (entry == list->tail) break;
  }
  return format;
}

char* permanentCopy(const char* text, int length) {
  if (length < 0) length = 0;
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(length) + 1));
  if (length > 0 && text != nullptr) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

// Links a new source into the task's list after the join model: after the current side's last
// entry, or as the only entry of an empty side, or at the end of the list without a side.
void linkSource(TaskDefinition* task, InputEntry* entry) {
  JoinSide* side = task->currentJoinSide;
  InputList* all = &task->inputList;
  if (side == nullptr || side->inputs.tail != nullptr) {
    InputEntry* after = side != nullptr ? side->inputs.tail : all->tail;
    if (after != nullptr) {
      entry->next = after->next;
      after->next = entry;
    } else {
      all->head = entry;
    }
    if (after == all->tail) all->tail = entry;
    if (side != nullptr) side->inputs.tail = entry;
    return;
  }
  side->inputs.head = side->inputs.tail = entry;
  if (side == task->joinSides) {
    entry->next = all->head;
    all->head = entry;
    if (all->tail == nullptr) all->tail = entry;
  } else {
    if (all->tail != nullptr) all->tail->next = entry; else all->head = entry;
    all->tail = entry;
  }
}

void addGridSource(TaskDefinition* task, const char* name, int length, int descriptor,
                   const GridComputingStreamFormat* format) {
  InputEntry* entry = nullptr;
  vh_new_file_input(&entry, nullptr);
  int highest = -1;
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    if (e->number > highest) highest = e->number;
  }
  entry->number = highest + 1;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  auto* file = static_cast<FileSourcePart*>(spec->specPart);
  file->name = nullptr;
  file->nameLength = descriptor;
  file->previousTaskName = permanentCopy(name, length);
  file->previousTaskNameLength = length > 0 ? length : 0;
  spec->recordFormat = format->recordFormat;
  spec->recordTerminator = copyTerminator(format->recordTerminator);
  entry->maxRecordLength = format->maxRecordLength;
  entry->minRecordLength = format->minRecordLength;
  file->encoding = format->encoding;
  file->byteOrderMark = format->byteOrderMark;
  linkSource(task, entry);
}

}  // namespace

int tlv_add_source_for_grid_computing(const char* name, int length, int descriptor, int handle) {
  return onDefinedTask(handle, [=](TaskDefinition* task) {
    addGridSource(task, name, length, descriptor, makeStreamFormat(task));
  });
}

int tlv_add_target_for_grid_computing(const char* name, int length, int descriptor, int handle) {
  return onDefinedTask(handle, [=](TaskDefinition* task) {
    const GridComputingStreamFormat* format = makeStreamFormat(task);
    OutputEntry* entry = nullptr;
    vh_new_file_output(&entry, nullptr);
    auto* file = static_cast<TargetFilePart*>(entry->targetSpecification->specPart);
    file->name = nullptr;
    file->nameLength = descriptor;
    file->followingTaskName = permanentCopy(name, length);
    file->followingTaskNameLength = length > 0 ? length : 0;
    entry->targetSpecification->recordFormat = format->recordFormat;
    entry->targetSpecification->recordTerminator = copyTerminator(format->recordTerminator);
    entry->maxRecordLength = format->maxRecordLength;
    entry->minRecordLength = format->minRecordLength;
    file->encoding = format->encoding;
    file->byteOrderMark = format->byteOrderMark;
    if (task->outputList.tail != nullptr) {
      task->outputList.tail->next = entry;
    } else {
      task->outputList.head = entry;
    }
    task->outputList.tail = entry;
  });
}

int tlv_setup_input_side_for_grid_computing(const char* name, int length, int descriptor,
                                            int flag, int handle) {
  return onDefinedTask(handle, [=](TaskDefinition* task) {
    if (flag != 0) task->copyOrder = 1;
    const GridComputingStreamFormat* format = makeStreamFormat(task);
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
    addGridSource(task, name, length, descriptor, format);
  });
}

int tlv_setup_output_side_for_grid_computing(int handle) {
  return onDefinedTask(handle, [](TaskDefinition* task) {
    task->outputList.head = nullptr;
    task->outputList.tail = nullptr;
  });
}

// The partition schemes and the grid analysis belong to planned execution, which is not built:
// these calls end with the not-built message after their own steps.
int tlv_add_partition_for_grid_computing(const char*, int, int, int handle) {
  return onDefinedTask(handle, [](TaskDefinition* task) {
    makeStreamFormat(task);
    vh_raise_not_built();
  });
}

int tlv_can_run_on_grid(int*, int*, int*, int*, char**, int*, int handle) {
  return onDefinedTask(handle, [](TaskDefinition*) { vh_raise_not_built(); });
}
