// The current key list; see vhkeyspec.h.
#include "engine/definitions/vhkeyspec.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

KeyDefinition** currentHead(TaskDefinition* task) {
  if (task->taskSelectionsTail != nullptr) return &task->taskSelectionsTail->keys;
  return &task->keys;
}

}  // namespace

int vhGetLastKeySpec(const TaskDefinition* task, KeyDefinition** last) {
  if (task == nullptr) reportInternalError("vhGetLastKeySpec", __LINE__);
  KeyDefinition* key = task->taskSelectionsTail != nullptr ? task->taskSelectionsTail->keys
                                                           : task->keys;
  while (key != nullptr && key->next != nullptr) key = key->next;
  *last = key;
  return task->taskSelectionsTail == nullptr ? 1 : 0;
}

void vh_append_current_key(TaskDefinition* task, KeyDefinition* key) {
  KeyDefinition* last = nullptr;
  vhGetLastKeySpec(task, &last);
  if (last == nullptr) {
    *currentHead(task) = key;
  } else {
    last->next = key;
  }
}
