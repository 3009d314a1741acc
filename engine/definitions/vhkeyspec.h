// The key list that /KEYS appends to and its options act on.
#pragma once

struct TaskDefinition;
struct KeyDefinition;

// The last KeyDefinition of the current key list (null when the list is empty): the keys of the
// last record group when the task has record groups, else the task's keys. Returns 1 when the
// list is the task's own, 0 for a group's. A null task is an internal error.
int vhGetLastKeySpec(const TaskDefinition* task, KeyDefinition** last);

// Appends a key at the end of the current key list.
void vh_append_current_key(TaskDefinition* task, KeyDefinition* key);
