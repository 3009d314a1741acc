// A run driven like a command: the run wrapped in its start, options and end messages and
// followed by the statistics report.
#pragma once

struct TaskDefinition;
struct RunStatistics;

struct RunApplicationRequest {
  TaskDefinition* task;              // cleared once the end routine ran
  void (*run)(void* argument);       // runs first (the interrupt option)
  void* runArgument;
  RunStatistics* (*end)(void* argument);  // runs the task; its statistics block, or none
  void* endArgument;
};

// Runs the request: start message 1960 and options message 63 (174 after warnings) unless the
// task is quiet, the end routine, the statistics report, and end message 59 unless quiet. A
// check-only task gets neither start nor options message nor statistics. A null request or one
// without task is an internal error.
void vhrunapp(RunApplicationRequest* request);
