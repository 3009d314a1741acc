// Lists of a task's definition records.
//
// The task's source list holds every source in order; a join side's InputList delimits a segment
// of it (head to tail) without owning the entries, so linking a source after a side's tail must
// keep the task list whole. Statement-made sources are numbered 0, 1, 2, ... as written; the
// call interface addresses sources 1-based over the entries not hidden from it.
#include "engine/definitions/vhdeflist.h"

#include <climits>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsrcset.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/records/vhvmix.h"

namespace {

// The list new call-interface sources go to: the current join side's or the task's own.
InputList* targetList(TaskDefinition* task) {
  if (task->taskType == 4) {
    if (task->currentJoinSide == nullptr) {
      // A join whose side the caller has not selected: the caller's call is refused.
      vhperr_raise(1210, 1024, 0);
    }
    return &task->currentJoinSide->inputs;
  }
  if (task->currentJoinSide != nullptr) reportInternalError("VHADDINF", 2);
  return &task->inputList;
}

// Entries from the list's head to its tail, whatever follows the tail.
template <class Visit>
void forSegment(const InputList* list, Visit&& visit) {
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    visit(entry);
    if (entry == list->tail) break;
  }
}

}  // namespace

int vhaddinf(const char* name, int32_t nameLength, TaskDefinition* task) {
  InputList* list = targetList(task);
  if (vhvmixip(1, list, 1) == 0) vhperr_raise(77, 1024, 0);

  InputEntry* entry = nullptr;
  int visibleNumber = 1;
  if (task->inputList.head != nullptr) {
    const InputEntry* model = nullptr;
    forSegment(list, [&](InputEntry* source) {
      if (model != nullptr) return;
      if (source->expandWildcards != 0 && source->expandedFromWildcard != 0) {
        reportInternalError("VHADDINF", 3);
      }
      if (vhgtityp(source) == 1) model = source;
    });
    vh_new_file_input(&entry, model);
    entry->hiddenFromSetSource = 0;

    int32_t largest = INT32_MIN;
    for (const InputEntry* source = task->inputList.head; source != nullptr;
         source = source->next) {
      if (source->number > largest) largest = source->number;
    }
    if (largest == INT32_MAX || largest + 1 <= 0) reportInternalError("VHADDINF", 1);
    entry->number = largest + 1;

    forSegment(list, [&](InputEntry* source) {
      if (source->hiddenFromSetSource == 0) ++visibleNumber;
    });

    InputEntry* oldTail = list->tail;
    if (oldTail == nullptr) {
      // An empty join side while the other side has sources: the side starts at the task's end.
      InputEntry* taskTail = task->inputList.tail;
      taskTail->next = entry;
      task->inputList.tail = entry;
      list->head = entry;
      list->tail = entry;
    } else {
      entry->next = oldTail->next;
      oldTail->next = entry;
      list->tail = entry;
      if (list != &task->inputList && task->inputList.tail == oldTail) {
        task->inputList.tail = entry;
      }
    }
  } else {
    vh_new_file_input(&entry, nullptr);
    task->inputList.head = entry;
    task->inputList.tail = entry;
    if (list != &task->inputList) {
      list->head = entry;
      list->tail = entry;
    }
  }

  entry->writtenNumber = entry->number;
  entry->dataSize = 0;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  spec->skipRecords = 0;
  spec->stopAfter = 0;
  spec->skipBlank = 2;

  vh_set_source_file_name(task, visibleNumber, name, nameLength);
  return visibleNumber;
}

void vhaddinf_link_input(InputEntry* entry, TaskDefinition* task) {
  InputList* list = &task->inputList;
  if (list->head == nullptr) {
    list->head = entry;
  } else {
    list->tail->next = entry;
    entry->number = list->tail->number + 1;
  }
  list->tail = entry;
  entry->writtenNumber = entry->number;
}

void vhaddinf_link_output(OutputEntry* entry, TaskDefinition* task) {
  OutputList* list = &task->outputList;
  if (list->head == nullptr) {
    list->head = entry;
  } else {
    list->tail->next = entry;
  }
  list->tail = entry;
}

void vh_add_key(KeyDefinition** keysHead, KeyDefinition* key) {
  if (*keysHead == nullptr) {
    *keysHead = key;
    return;
  }
  KeyDefinition* last = *keysHead;
  while (last->next != nullptr) last = last->next;
  last->next = key;
}

void vh_add_workspace_directory(const char* path, int32_t pathLength, TaskDefinition* task) {
  if (pathLength <= 0 || path == nullptr) {
    // A negative length or a missing text from the caller is no directory either.
    vhperr(1928, 2, nullptr, 0);
    return;
  }
  auto* node = static_cast<WorkspaceDirectory*>(vhgtmps(sizeof(WorkspaceDirectory)));
  auto* copy = static_cast<char*>(vhgtmps(pathLength));
  std::memmove(copy, path, static_cast<size_t>(pathLength));
  node->path = copy;
  node->pathLength = pathLength;
  node->next = nullptr;
  if (task->workspaceDirectories == nullptr) {
    task->workspaceDirectories = node;
  } else {
    task->workspaceDirectoriesTail->next = node;
  }
  task->workspaceDirectoriesTail = node;
}

void vh_copy_text_list_node(const TextListNode* node, TextListNode** out) {
  if (node == nullptr) {
    *out = nullptr;
    return;
  }
  auto* copy = static_cast<TextListNode*>(vhgtmps(sizeof(TextListNode)));
  *copy = *node;
  *out = copy;
}

void vh_copy_byte_text(const ByteText* text, ByteText** out) {
  if (text == nullptr) {
    *out = nullptr;
    return;
  }
  auto* copy = static_cast<ByteText*>(vhgtmps(sizeof(ByteText)));
  *copy = *text;
  *out = copy;
}

void vh_clear_byte_text_tail(ByteText* text) {
  if (text == nullptr) return;
  text->tailText = nullptr;
  text->tailLength = 0;
}

int vh_all_separators_plain(const InputEntry* firstInput) {
  for (const InputEntry* entry = firstInput; entry != nullptr; entry = entry->next) {
    if (entry->separatorMode == 2) return 0;
    if (entry->fieldSeparator != nullptr && entry->fieldSeparator->separatorKind == 1) return 0;
  }
  return 1;
}
