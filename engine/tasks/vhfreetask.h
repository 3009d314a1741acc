// Freeing a task once its run has been set up.
#pragma once

struct TaskDefinition;

// Frees the task in the slot with its definitions and the invocation's symbol table, and clears
// the slot (and the invocation's first-task pointer when it named this task).
void vh_free_task(TaskDefinition** slot);
