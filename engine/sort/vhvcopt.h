// Option validation and completion: what a task left open is completed and its options are
// checked against each other and against the application type, once before the run. Warnings
// (severity 2) correct the task where their text says so; errors (severity 32) are collected so
// that every fault of a task is reported in one pass.
#pragma once

struct TaskDefinition;

// Completes and validates the task; reports through messages and returns nothing.
void vhvcopt(TaskDefinition* task);

// The checks by application type (sort, merge, copy, join, aggregate).
void vhvcopt_type_checks(TaskDefinition* task);

// Adds the default work-space directories: TMPDIR when it is set, else the listed temporary
// directories that exist, each once by its canonical path and ending in "/".
void vhSetDefaultWorkspace(TaskDefinition* task);
