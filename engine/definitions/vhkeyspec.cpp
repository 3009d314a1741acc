// The current key list; see vhkeyspec.h.
#include "engine/definitions/vhkeyspec.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

// Finds the end of the key list being built and links new keys there. The list is the last record
// group's if there is one, else the task's, and it is chosen again on each call, so adding a group
// redirects later appends. A caller can hold a KeyListEnd between calls to resume from the old
// tail.
KeyDefinition** currentHead(TaskDefinition* task) {
  if (task->taskSelectionsTail != nullptr) return &task->taskSelectionsTail->keys;
  return &task->keys;
}

}  // namespace

int vhGetLastKeySpec(const TaskDefinition* task, KeyDefinition** last) {
  return vh_last_key_kept(task, nullptr, last);
}

void vh_append_current_key(TaskDefinition* task, KeyDefinition* key) {
  vh_append_key_kept(task, key, nullptr);
}

int vh_last_key_kept(const TaskDefinition* task, KeyListEnd* end, KeyDefinition** last) {
  if (task == nullptr) reportInternalError("vhGetLastKeySpec", __LINE__);
  KeyDefinition* const* head =
      task->taskSelectionsTail != nullptr ? &task->taskSelectionsTail->keys : &task->keys;
  KeyDefinition* key = *head;
  if (end != nullptr && end->task == task && end->headSlot == head && end->head == *head &&
      end->last != nullptr) {
    key = static_cast<KeyDefinition*>(end->last);
  }
  while (key != nullptr && key->next != nullptr) key = key->next;
  if (end != nullptr) *end = KeyListEnd{task, head, *head, key};
  *last = key;
  return task->taskSelectionsTail == nullptr ? 1 : 0;
}

void vh_append_key_kept(TaskDefinition* task, KeyDefinition* key, KeyListEnd* end) {
  KeyDefinition* last = nullptr;
  vh_last_key_kept(task, end, &last);
  if (last == nullptr) {
    *currentHead(task) = key;
  } else {
    last->next = key;
  }
  // After a first key the kept head (null) no longer matches, so this walks from the new head;
  // otherwise it steps on from the old tail, past further keys already chained to the new one.
  if (end != nullptr) vh_last_key_kept(task, end, &last);  // keeps the new end
}
