// Hidden sources and targets; see vhhid.h.
#include "engine/definitions/vhhid.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"

// Hidden entries sit in singly linked lists: two functions only answer whether a run of entries is
// wholly hidden, stopping at the first visible one, and two unlink the hidden ones, carrying the
// last kept entry along so that its link can skip them.
int vhhidipo(const InputEntry* first, const InputEntry* last) {
  if (first == nullptr) return 1;
  if (last == nullptr) reportInternalError("modules/vhhidipo", 83);
  for (const InputEntry* e = first;; e = e->next) {
    if (e == nullptr) reportInternalError("modules/vhhidipo", 86);
    if (e->hiddenFromSetSource == 0) return 0;
    if (e == last) return 1;
  }
}

void vhhidirm(TaskDefinition* task, InputEntry** first, InputEntry** last) {
  if (*first == nullptr) return;
  if (*last == nullptr) reportInternalError("modules/vhhidirm", __LINE__);
  InputEntry* previous = nullptr;
  for (InputEntry* e = task->inputList.head; e != nullptr && e != *first; e = e->next) previous = e;
  InputEntry* newFirst = nullptr;
  InputEntry* newLast = nullptr;
  // Read before the loop, because unlinking a hidden last source clears its next link and the end
  // of the segment could then no longer be found.
  const InputEntry* stop = (*last)->next;
  for (InputEntry* e = *first; e != stop;) {
    InputEntry* next = e->next;
    if (e->hiddenFromSetSource != 0) {
      if (previous != nullptr)
        previous->next = next;
      else
        task->inputList.head = next;
      // With sources A, B and C and only C hidden, the tail moves back to B; when nothing is kept
      // before the removed tail, previous is null and so is the tail.
      if (task->inputList.tail == e) task->inputList.tail = previous;
      e->number = -1;
      e->next = nullptr;
    } else {
      if (newFirst == nullptr) newFirst = e;
      newLast = e;
      previous = e;
    }
    e = next;
  }
  *first = newFirst;
  *last = newLast;
}

int vhhidopo(const OutputEntry* head) {
  for (const OutputEntry* o = head; o != nullptr; o = o->next) {
    if (o->hiddenFromSetTarget == 0) return 0;
  }
  return 1;
}

void vhhidorm(TaskDefinition* task) {
  if (task->outputList.head != nullptr && task->outputList.tail == nullptr) {
    reportInternalError("modules/vhhidorm", 85);
  }
  OutputEntry* previous = nullptr;
  for (OutputEntry* o = task->outputList.head; o != nullptr;) {
    OutputEntry* next = o->next;
    if (o->hiddenFromSetTarget != 0) {
      if (previous != nullptr)
        previous->next = next;
      else
        task->outputList.head = next;
      if (task->outputList.tail == o) task->outputList.tail = previous;
      o->next = nullptr;
    } else {
      previous = o;
    }
    o = next;
  }
}
