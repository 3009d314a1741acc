// The checks a task with database sources or targets gets before it runs.
#pragma once

struct TaskDefinition;

// Records the calling program releases cannot go to a database target, nor can it fetch the
// records of a database source: message 1897 when an input is released by the caller, else
// 1893 when an output is fetched by it, both ending the task (severity 1024).
void vhvdb_check_caller_exits(TaskDefinition* task);
