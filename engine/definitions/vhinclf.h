// The task files a task-text reader has included: one node per file, so that a file named again
// is not read twice (the data-dictionary statement follows nested files with the same list).
#pragma once

#include <cstdint>

struct TaskTextLine;

// A task-file name as the reader keeps it after an include or DISPLAYTASK option.
struct TaskFileName {
  int32_t nameLength;
  char name[260];
  void* word;              // travels with the name when the record is copied
};

struct IncludedFile {
  TaskTextLine* lines;     // the file's lines
  TaskFileName* fileName;  // a copy of the name record
  IncludedFile* nextFile;
  IncludedFile* previousFile;
};

// Clears a name record: no name, no word.
void vhscan_clear_text(TaskFileName* name);

// 1 when a node of the list has the same name (length and bytes); *node is the node found, or
// after a miss the last node visited (none visited: *node unchanged) and 0.
int vh_find_included_file(const TaskFileName* name, IncludedFile* head, IncludedFile** node);

// A new node (general area) holding the lines and a copy of the name, appended after `after`, or
// as the list's first node when after is none.
IncludedFile* vh_add_included_file(const TaskFileName* name, TaskTextLine* lines,
                                   IncludedFile** head, IncludedFile* after);

// Unlinks the last node (the link that pointed to it is cleared; the node is not freed).
void vh_drop_last_included_file(IncludedFile** head);

// Seconds since the epoch of the file's last modification, -1 when it cannot be examined.
int64_t vhfile_modification_time(const char* name);
