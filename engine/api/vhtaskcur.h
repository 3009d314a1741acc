// The invocation's current task and small questions about its targets.
#pragma once

struct TaskDefinition;
struct OutputEntry;

// The invocation's current task definition, or none.
TaskDefinition* vhtask_current();
// The database specification of a database target, none for any other target.
void* vhtgt_database_spec(const OutputEntry* output);
