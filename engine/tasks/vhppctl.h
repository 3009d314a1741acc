// Parallel-processing control of an invocation: whether its run is serial or uses worker
// threads, how many I/O and CPU workers it may start, and how memory, I/O and input reading are
// organised. Made on first use and read through small getters; single attributes change through
// vhsetppa.
#pragma once

#include <cstdint>

// 21 int32 settings, in their traced order. The codes 1-21 are one numbering shared by the
// attributes (vhsetppa).
struct ParallelProcessingControl {
  std::int32_t mode;                    // 11 parallel, 12 serial
  std::int32_t ioWorkers;               // 2 I/O workers in use, 1 not
  std::int32_t stepMode;                // 4 steps go to CPU workers, 3 inline
  std::int32_t parallelSteps;           // 16 with step mode 4, else 15
  std::int32_t workerKind;              // 7 threads, 8 processes, 0 none
  std::int32_t ioKind;                  // 9 direct, 10 buffer fill
  std::int32_t memoryKind;              // 5 private, 6 shared pool
  std::int32_t workerLimit;             // hard limit of workers: 64
  std::int32_t maxProcessesSetting;     // VARNHOLT_MAXIMUM_PROCESSES, -1 when not set
  std::int32_t cpuWorkersPlanned;
  std::int32_t ioWorkersPlanned;
  std::int32_t cpuWorkersAlive;
  std::int32_t ioWorkersStarted;
  std::int32_t workersStarted;
  std::int32_t flag15;                  // 1 by default
  std::int32_t degradeReason;           // 14 when the memory monitor could not be made
  std::int32_t admission;               // 17 workers may start, 18 no further workers
  std::int32_t readingExtent;           // 19 full, 20 partial, 21 full sequential
  std::int32_t cpuWorkersStartedTotal;  // never lowered
  std::int32_t processorCores;
  std::int32_t threadsPerCore;
};

// The hard limit of workers of a run.
constexpr std::int32_t kWorkerLimit = 64;

// The invocation's control; none before the first question about parallelism made it.
ParallelProcessingControl* vhppctl_get();

// Makes the invocation's control with the parallel decision (when it does not exist yet).
void vhppctl_init();
// The decision itself on a block holding the serial defaults: maxProcesses and maxCpuProcesses
// are the settings (-1 not set), cores the processor cores.
void vhppctl_decide(ParallelProcessingControl* control, std::int32_t maxProcesses,
                    std::int32_t maxCpuProcesses, std::int32_t cores, std::int32_t threadsPerCore);
// The planner's control: parallel with threads and no worker counts. 1 when the block existed
// already, else whether the worker kind is threads.
int vhppctl_init_planned();

// Sets one attribute by code (table of codes in the module); an unknown code is an internal
// error ("VHSETPPA").
void vhsetppa(int code);

// Reads VARNHOLT_MAXIMUM_PROCESSES and VARNHOLT_MAXIMUM_CPU_PROCESSES (-1 when not set or not a
// decimal integer), the hard limit and the processor probe's cores and threads per core. The
// cores are at most the processors the calling thread may run on now.
void vhgetprc_limits(std::int32_t* maxProcesses, std::int32_t* limit,
                     std::int32_t* maxCpuProcesses, std::int32_t* cores,
                     std::int32_t* threadsPerCore);

// Getters of the current invocation's control.
int vhppctl_is_parallel();             // makes the control when missing
int vhppctl_io_workers_in_use();
int vhppctl_steps_to_workers();
int vhppctl_parallel_steps();
int vhppctl_worker_kind();             // 0 without a control
int vhppctl_io_kind();
// The memory kind: 5 private (also while no control exists: the memory areas ask before any
// run decision and must not make one), 6 shared pool.
int vhppctl_memory_kind();
int vhppctl_can_start_cpu_worker();
// The same question as phase 1's worker pool asks it: 1 when a further CPU worker may start.
int vhppctl_can_add_worker();
int vhppctl_can_start_io_worker();
int vhppctl_degrade_reason();
int vhppctl_cpu_workers();
int vhppctl_io_workers();
int vhppctl_active_workers();
int vhppctl_io_workers_started();
int vhppctl_read_mode();

// Counters of worker starts and ends.
void vhppctl_count_cpu_start(int isCpu);
void vhppctl_count_io_start(int isIo);
ParallelProcessingControl* vhppctl_cpu_worker_ended();

// Issues the performance warning of that number.
void vhppctl_warn(int number);

// The engine's CPU process count, the worker maximum of every scheduler's first pool:
// VARNHOLT_MAXIMUM_CPU_PROCESSES read as a decimal integer (0 or less counts as 1); when unset or
// not a number, the processor cores the probe reports (logical processors when it reports none).
std::int32_t vhppctl_cpu_process_count();
