// Parallel-processing control of an invocation: how a run uses workers and memory.
#pragma once

#include <cstdint>

// 21 int32 settings, in their traced order.
struct ParallelProcessingControl {
  std::int32_t mode;        // 11 parallel, 12 serial
  std::int32_t variant;     // 1 or 2
  std::int32_t stepMode;    // 3 inline, 4 to workers
  std::int32_t setting4;    // 15 or 16
  std::int32_t workerKind;  // 0 none, 7 threads, 8 processes
  std::int32_t ioKind;      // 9 direct, 10 buffer fill
  std::int32_t memoryKind;  // 5 private, 6 shared pool
  std::int32_t other[14];
};

// The invocation's control; none before the run's plan made it.
ParallelProcessingControl* vhppctl_get();

// Sets an attribute by code; codes 14 and 12 switch parallel processing off (serial mode, no
// workers, private memory).
void vhsetppa(int code);

// The worker kind: 0 none, 7 threads, 8 processes.
int vhppctl_worker_kind();

// The memory kind: 5 private (also when no control exists), 6 shared pool.
int vhppctl_memory_kind();

// 1 when the run is parallel (mode 11).
int vhppctl_is_parallel();

// The engine's CPU process count, the worker maximum of every scheduler's first pool:
// VARNHOLT_MAXIMUM_CPU_PROCESSES read as a decimal integer (0 or less counts as 1); when unset or
// not a number, the processor cores the probe reports (logical processors when it reports none).
std::int32_t vhppctl_cpu_process_count();
