// Sort and merge set-up: turns the parsed task into the run blocks the sort core works on,
// plans memory and processes. The task stays in state->task until the end of the run frees it
// (vh_free_task), since routines after set-up still reach it.
#pragma once

#include <cstdint>

#include "engine/sort/vhrunblk.h"

struct StateRecord;
struct TaskDefinition;
struct KeyDescList;

// Above this many bytes of sortwork and memory loads, set-up asks whether direct I/O is usable.
constexpr double kDirectIoThreshold = 10485760.0;

// Prepares a sort. state->task is the task; it is kept for the rest of the run. The two flags
// are 1 when the task's only input is caller records without a record-control block. Failures
// raise (the task is then left in place).
void vh_setup_sort(StateRecord* state, RunInputDescription* input, RunOutputDescription* output,
                   SortworkSet* sortwork, RunRecordInfo* recordInfo, RunModes* modes,
                   SortMemoryPlan* plan, int32_t callerRecords, int32_t callerRecords2);

// Prepares a merge or a copy: no memory plan and no sortwork. *expectedSize receives the task's
// expected data size in bytes.
void vh_setup_merge(StateRecord* state, RunInputDescription* input, RunOutputDescription* output,
                    RunRecordInfo* recordInfo, RunModes* modes, int64_t* expectedSize);

// The task's expected data size as a signed 64-bit byte count: 2^63 and above become
// INT64_MAX; a value that is not a number counts as 0 (not known).
int64_t vh_expected_size_bytes(double size);

// The neighbours set-up calls, as a table so that a test can stand in for them; the table is
// the real routines unless a test replaced it.
struct SortSetupServices {
  void (*fillInput)(TaskDefinition* task, RunInputDescription* input);
  void (*fillOutput)(TaskDefinition* task, RunOutputDescription* output);
  void (*sortworkInit)(TaskDefinition* task, RunInputDescription* input,
                       RunOutputDescription* output, SortworkSet* sortwork);
  void (*initBlockSizes)(RunInputDescription* input, RunOutputDescription* output,
                         SortworkDirectorySet* directories, int64_t expectedSize);
  KeyDescList* (*recordInfo)(TaskDefinition* task, RunInputDescription* input,
                             RunOutputDescription* output, RunRecordInfo* recordInfo);
  int (*keysLeadWithString)(const KeyDescList* keys);
  void (*planSortMemory)(SortMemoryPlan* plan, int32_t mode2, int32_t parallelKeys,
                         RunInputFiles* fileInputs, RunOutputSet* fileOutputs,
                         int32_t callerRecords, int32_t callerRecords2, ProcessPlan* processPlan,
                         SortworkSet* sortwork, RunRecordInfo* recordInfo);
  double (*sortworkFreeSpace)(SortworkDirectorySet* directories);
  int (*inputTypes)(TaskDefinition* task);
  int (*outputTypes)(TaskDefinition* task);
  int (*tagSortAllowed)(TaskDefinition* task);
  int (*tagSortSpaceCheck)(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                           double tagSortNeed);
  void (*keyComparisonSetup)(KeyDescList* keys, int32_t recordLength, int32_t parallelInMemory);
  void (*markInputsDirectIo)(RunInputDescription* input);
  unsigned (*sortworkDirectIo)(SortworkDirectorySet* directories);
  void (*outputsDirectIo)(RunOutputDescription* output);
  void (*freeTask)(TaskDefinition** slot);
};

// The real routines.
const SortSetupServices& vh_setup_default_services();
// Test seam: replaces the table (null restores the real routines).
void vh_setup_use_services(const SortSetupServices* services);
