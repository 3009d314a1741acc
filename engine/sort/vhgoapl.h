// The task runner: defines, prepares and runs a whole task in one invocation, the way the
// command program (command path) or varn_sort (set-up path) asks.
#pragma once

#include <cstdint>

struct CallResult;

constexpr int kTaskRunnerCommand = 1;        // 1 and 2: the task comes from the command line
constexpr int kTaskRunnerCommandAlt = 2;
constexpr int kTaskRunnerSetup = 3;          // the task text comes with the caller's buffers

struct TaskRunnerBlock {
  int32_t mode;
  // Set-up path only.
  const char* text;
  int32_t textLength;
  void* sourceBuffer;
  int32_t sourceLength;
  void* targetBuffer;
  int32_t* targetLength;
};

// Runs the task under the call wrapper on the invocation named by *handle (0: a new one, whose
// number is written back) and fills result as vhcall does. The command path runs in run mode 1
// with the command path's message channels and reads the task from the command-line arguments,
// then from standard input up to /END or its end; the set-up path runs in run mode 5. Another
// mode is refused with message 269.
void vhgoapl(TaskRunnerBlock* block, CallResult* result, int* handle);
