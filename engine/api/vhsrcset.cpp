// Sources addressed by the caller's numbers.
#include "engine/api/vhsrcset.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"

InputEntry* vhinput_by_number(TaskDefinition* task, int number) {
  const InputList* list = task->taskType == 4 && task->currentJoinSide != nullptr
                              ? &task->currentJoinSide->inputs
                              : &task->inputList;
  int visible = 0;
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    if (entry->hiddenFromSetSource == 0 && ++visible == number) return entry;
    if (entry == list->tail) break;
  }
  return nullptr;
}

void vh_set_source_file_name(TaskDefinition* task, int number, const char* name,
                             int32_t nameLength) {
  InputEntry* entry = vhinput_by_number(task, number);
  if (entry == nullptr || vhgtityp(entry) != 1 || nameLength < 0 ||
      (name == nullptr && nameLength > 0)) {
    vhperr_raise(2273, 1024, 1, kInsertInteger, &number, 4);
  }
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  auto* file = static_cast<FileSourcePart*>(spec->specPart);
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(nameLength) + 1));
  if (nameLength > 0) std::memcpy(copy, name, static_cast<size_t>(nameLength));
  file->name = copy;
  file->nameLength = nameLength;
}
