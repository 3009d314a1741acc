// The record-level information of an input, an output or the run's processing: its
// organisation code, the organisation's format descriptor, its counters and the procedures that
// cut buffers into records or build records into internal form.
#pragma once

#include <cstdint>

struct RecLevelProcInfo;
using RecLevelCloneProc = RecLevelProcInfo* (*)(RecLevelProcInfo*);
using RecLevelDeleteProc = void (*)(RecLevelProcInfo*);

// Organisation codes.
constexpr int32_t kLevelInputFixed = 1;
constexpr int32_t kLevelInputStream = 2;
constexpr int32_t kLevelInputVariable = 4;
constexpr int32_t kLevelOutputFixed = 8;
constexpr int32_t kLevelOutputStream = 16;
constexpr int32_t kLevelOutputVariable = 32;
constexpr int32_t kLevelProcessing = 64;

struct RecLevelProcInfo {
  int32_t code;
  void* format;                 // FixedInputFormat, StreamInputFormat, VariableInputFormat, ...
  void* counters;               // InputCounters of an input
  void* inputRecordProcedure;   // InputRecordProcedure of an input
  void* levelProcedure;         // the internal record builder of an input
  int32_t headerLength;         // bytes passed over at the start of an input
  RecLevelCloneProc cloneProc;
  RecLevelDeleteProc deleteProc;
};
