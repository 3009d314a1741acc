// Grid sources and targets of a defined task; see vhgrid.h.
#include "engine/execution/vhgrid.h"

#include <cstring>

#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/execution/RunContext.h"

namespace {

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

}  // namespace

GridFileTemplate* vhgrid_new_template(TaskDefinition* task) {
  auto* format = new GridFileTemplate{};
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) vhinterr("vhgrid", 1);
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

void vhgrid_add_source(const char* name, int length, int descriptor,
                       const GridFileTemplate* format, TaskDefinition* task) {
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

void vhgrid_add_target(const char* name, int length, int descriptor,
                       const GridFileTemplate* format, TaskDefinition* task) {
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
}
