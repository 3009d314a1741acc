// The field checks of a whole task before it runs: every key, named condition, record selection
// and aggregate is checked once through the checks of this folder.
#pragma once

#include <cstdint>

struct TaskDefinition;

// Checks what the task's keys, conditions, selections and aggregates refer to, each fault
// reported once at its place. Returns 1 when everything is valid, else 0.
int vh_check_task_fields(TaskDefinition* task);

// The longest record length of the task's sources (65535 when none gives one).
int32_t vh_task_longest_record(const TaskDefinition* task);
