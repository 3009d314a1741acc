// The task parse entry: parses a whole task text from its reader and completes the options.
#pragma once

struct TaskDefinition;
struct TaskTextReader;
struct TaskTextSource;

// Parses the task text into the task definition; findings are issued as messages.
void ParseAndCompleteOptionAssignments(TaskDefinition* task, TaskTextReader* reader,
                                       TaskTextSource** sources);
