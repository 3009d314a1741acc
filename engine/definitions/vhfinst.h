// The run's source and target descriptions, filled for the run set-up.
#pragma once

#include <cstdint>

struct InputEntry;
struct OutputEntry;
struct TaskDefinition;

// One source of a file or named-source run: the entry and the word handed through unchanged.
struct PerSourceRecord {
  InputEntry* entry;
  uintptr_t sourceData;
  PerSourceRecord* next;
};

// Caller-supplied records read through the caller-handle interface.
struct CallerInputDescription {
  int32_t inputCount;  // merge: the task's caller inputs; copy: 1
  uint64_t callerHandle;
  int32_t taskType;
};

struct SourceDescription {
  int32_t sourceMode;  // 1 named sources, 2 caller records, 3 caller records through a handle
  PerSourceRecord* sources;
  CallerInputDescription callerInput;
};

// One target of a file or other-target run.
struct PerTargetRecord {
  OutputEntry* entry;
  PerTargetRecord* next;
};

struct TargetDescription {
  int32_t targetMode;  // 0 nothing filled, 1 file or other targets, 2 caller fetches
  PerTargetRecord* targets;
};

// Fills the source description by the type of the first source.
void vhfinst(TaskDefinition* task, SourceDescription* out);

// Fills the target description by the OR of the target types.
void vh_fill_output_request(TaskDefinition* task, TargetDescription* out);
