// The key list that /KEYS appends to and its options act on.
#pragma once

struct TaskDefinition;
struct KeyDefinition;
struct KeyListEnd;

// The last KeyDefinition of the current key list (null when the list is empty): the keys of the
// last record group when the task has record groups, else the task's keys. Returns 1 when the
// list is the task's own, 0 for a group's. A null task is an internal error.
int vhGetLastKeySpec(const TaskDefinition* task, KeyDefinition** last);

// Appends a key at the end of the current key list.
void vh_append_current_key(TaskDefinition* task, KeyDefinition* key);

// vhGetLastKeySpec and vh_append_current_key going on from the end kept in *end when it is of the
// same list (same task, head slot and head), and keeping the end found there: a parse that
// appends many keys to one list walks it once. A null end walks from the head.
int vh_last_key_kept(const TaskDefinition* task, KeyListEnd* end, KeyDefinition** last);
void vh_append_key_kept(TaskDefinition* task, KeyDefinition* key, KeyListEnd* end);
