// The included task files of a reader; see vhinclf.h.
#include "engine/definitions/vhinclf.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "engine/api/vhmem.h"

// Keeps included files in a doubly linked list searched by name. A miss leaves the last node in
// *node, which fits the `after` argument of the add step, so search and append work as a pair; the
// caller presets *node to null for an empty list.
void vhscan_clear_text(TaskFileName* name) {
  name->nameLength = 0;
  name->word = nullptr;
}

int vh_find_included_file(const TaskFileName* name, IncludedFile* head, IncludedFile** node) {
  for (IncludedFile* f = head; f != nullptr; f = f->nextFile) {
    *node = f;
    // Comparing lengths first keeps a name from matching a longer one that starts with it.
    if (f->fileName->nameLength == name->nameLength &&
        std::memcmp(f->fileName->name, name->name, static_cast<size_t>(name->nameLength)) == 0)
      return 1;
  }
  return 0;
}

IncludedFile* vh_add_included_file(const TaskFileName* name, TaskTextLine* lines,
                                   IncludedFile** head, IncludedFile* after) {
  auto* node = static_cast<IncludedFile*>(vhgtmef(sizeof(IncludedFile)));
  std::memset(node, 0, sizeof(IncludedFile));
  auto* copy = static_cast<TaskFileName*>(vhgtmef(sizeof(TaskFileName)));
  std::memcpy(copy, name, sizeof(TaskFileName));
  node->fileName = copy;
  node->lines = lines;
  // Without a predecessor *head is overwritten and nothing is linked behind the new node, so null
  // suits an empty list only.
  if (after == nullptr) {
    *head = node;
  } else {
    node->nextFile = after->nextFile;
    node->previousFile = after;
    if (after->nextFile != nullptr) after->nextFile->previousFile = node;
    after->nextFile = node;
  }
  return node;
}

void vh_drop_last_included_file(IncludedFile** head) {
  if (*head == nullptr) return;
  // Walking by link address lets a one-node list be emptied through *head itself.
  IncludedFile** link = head;
  while ((*link)->nextFile != nullptr) link = &(*link)->nextFile;
  *link = nullptr;
}

int64_t vhfile_modification_time(const char* name) {
  struct stat status{};
  if (name == nullptr || stat(name, &status) != 0) return -1;
  return static_cast<int64_t>(status.st_mtime);
}
