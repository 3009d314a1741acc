// The task runner: defines, prepares and runs a whole task in one invocation, the way the
// command program (command path) or varn_sort (set-up path) asks.
#pragma once

#include <cstdint>

struct CallResult;

constexpr int kTaskTextOldCommand = 1;  // the old command interface: not supported
constexpr int kTaskTextTerminal = 2;    // the task comes from the command line and the terminal
constexpr int kTaskTextInMemory = 3;    // the task text comes with the caller's buffers

// What varn_sort and vhsyn_exec hand to the task runner.
struct TaskTextRequest {
  int32_t kind;
  // Kind 3 only.
  const char* text;
  int32_t textLength;
  void* sourceBuffer;
  int32_t sourceLength;
  void* targetBuffer;
  int32_t* targetLength;
};

// Runs the task under the call wrapper on the invocation named by *handle (0: a new one, whose
// number is written back) and fills result as vhcall does. Kind 2 runs in run mode 1 with the
// command path's message channels and reads the task from the command-line arguments, then from
// standard input up to /END or its end; kind 3 runs in run mode 5. Kind 1 and any other kind are
// refused with message 269.
void vhgoapl(TaskTextRequest* request, CallResult* result, int* handle);
