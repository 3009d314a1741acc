// Parallel-processing control of an invocation; see vhppctl.h.
//
// The block is plain int32 fields without a lock: it is written while the run is set up by the
// thread that drives the invocation, and the worker counters change only as that thread starts
// and ends workers.
#include "engine/tasks/vhppctl.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/Generic/Utilities/ProcessQueries.h"
#include "common/Generic/Utilities/ProcessorProbe.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/vhenghlp.h"
#include "talvane/vhutil.h"

namespace {

constexpr std::int32_t kMostIoWorkers = 99;

// Set while a program uses the engine's process-wide resources (vhpprini to vhpprclp).
std::atomic<int> g_processResourcesInUse{0};

const ParallelProcessingControl kSerialDefaults = {12, 1, 3, 15, 0, 9, 5, 0, 0, 0, 0,
                                                   0,  0, 0, 1,  0, 17, 20, 0, 0, 1};

// A decimal integer setting; -1 when not set or not a number.
std::int32_t setting(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || errno != 0) return -1;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// The probe starts child processes: the process asks it once (vh_processor_cores keeps it).
const ProcessorTopology& topology() {
  static const ProcessorTopology probed = [] {
    ProcessorTopology t{};
    int errorCode = 0, errorNumber = 0;
    vh_processor_cores(&t, &errorCode, &errorNumber);
    return t;
  }();
  return probed;
}

// The cores a run may use: the probe's, at most the processors the calling thread may run on
// now. The probe is made once a process and counts the machine's online processors where it
// cannot tell cores apart (a processor of another maker, a failed probe), while a run's threads
// inherit the affinity mask of the thread that drives it, which a caller may narrow at any time.
std::int32_t coresPermitted(std::int32_t probedCores) {
  const long permitted = get_permitted_processor_count();
  if (permitted < 1 || permitted >= probedCores) return probedCores;
  return static_cast<std::int32_t>(permitted);
}

ParallelProcessingControl* newBlock() {
  auto* control =
      static_cast<ParallelProcessingControl*>(vhgtmps(sizeof(ParallelProcessingControl)));
  *control = kSerialDefaults;
  vhctx()->parallelControl = control;
  return control;
}

ParallelProcessingControl* made() {
  if (vhctx()->parallelControl == nullptr) vhppctl_init();
  return vhctx()->parallelControl;
}

}  // namespace

ParallelProcessingControl* vhppctl_get() { return vhctx()->parallelControl; }

void vhgetprc_limits(std::int32_t* maxProcesses, std::int32_t* limit,
                     std::int32_t* maxCpuProcesses, std::int32_t* cores,
                     std::int32_t* threadsPerCore) {
  *maxProcesses = setting("VARNHOLT_MAXIMUM_PROCESSES");
  *maxCpuProcesses = setting("VARNHOLT_MAXIMUM_CPU_PROCESSES");
  const ProcessorTopology& t = topology();
  if (t.cores > 0) {
    *cores = t.cores;
    *threadsPerCore = t.threadsPerCore;
  } else {
    *cores = t.logicalProcessors;
    *threadsPerCore = 0;
  }
  *cores = coresPermitted(*cores);
  *limit = kWorkerLimit;
}

void vhppctl_decide(ParallelProcessingControl* c, std::int32_t maxProcesses,
                    std::int32_t maxCpuProcesses, std::int32_t cores,
                    std::int32_t threadsPerCore) {
  c->maxProcessesSetting = maxProcesses;
  c->workerLimit = kWorkerLimit;
  c->processorCores = cores;
  c->threadsPerCore = threadsPerCore;
  const std::int32_t cpuLimit = maxCpuProcesses != -1 ? maxCpuProcesses : cores - 1;
  // -1 counts as not set; 0 or less runs the task serially.
  const std::int32_t n =
      maxProcesses != -1 && maxProcesses < kWorkerLimit ? maxProcesses : kWorkerLimit;
  if (n <= 0) return;
  c->mode = 11;
  c->ioWorkers = 2;
  if (cpuLimit > 0) c->stepMode = 4;
  std::int32_t dealt = 0;
  for (std::int32_t round = 0; round < n && dealt < n; ++round) {
    if (c->ioWorkersPlanned < kMostIoWorkers) {
      ++c->ioWorkersPlanned;
      ++dealt;
    }
    if (dealt < n && c->cpuWorkersPlanned < cpuLimit) {
      ++c->cpuWorkersPlanned;
      ++dealt;
    }
  }
  if (c->cpuWorkersPlanned == 0) c->stepMode = 3;
  c->workerKind = 7;
  if (c->stepMode == 4) c->parallelSteps = 16;
}

void vhppctl_init() {
  if (vhctx()->parallelControl != nullptr) return;
  ParallelProcessingControl* control = newBlock();
  std::int32_t maxProcesses, limit, maxCpu, cores, threadsPerCore;
  vhgetprc_limits(&maxProcesses, &limit, &maxCpu, &cores, &threadsPerCore);
  vhppctl_decide(control, maxProcesses, maxCpu, cores, threadsPerCore);
}

int vhppctl_init_planned() {
  if (vhctx()->parallelControl != nullptr) return 1;
  ParallelProcessingControl* c = newBlock();
  c->mode = 11;
  c->ioWorkers = 2;
  c->stepMode = 4;
  c->workerKind = 7;
  return c->workerKind == 7 ? 1 : 0;
}

void vhsetppa(int code) {
  ParallelProcessingControl* c = made();
  switch (code) {
    case 1: case 2: c->ioWorkers = code; break;
    case 3: c->stepMode = 3; c->parallelSteps = 15; break;
    case 4: c->stepMode = 4; break;
    case 5: case 6: c->memoryKind = code; break;
    case 7: case 8: c->workerKind = code; break;
    case 9: case 10: c->ioKind = code; break;
    case 12:
      c->mode = 12;
      c->ioWorkers = 1;
      c->stepMode = 3;
      c->parallelSteps = 15;
      c->memoryKind = 5;
      c->workerKind = 0;
      c->admission = 18;
      break;
    case 14: c->degradeReason = 14; break;
    case 15: case 16: c->parallelSteps = code; break;
    case 17: case 18: c->admission = code; break;
    case 19: case 20: case 21: c->readingExtent = code; break;
    default:
      vhinterr("VHSETPPA", 1);
  }
}

int vhppctl_is_parallel() { return made()->mode == 11 ? 1 : 0; }

int vhppctl_io_workers_in_use() {
  const ParallelProcessingControl* c = vhppctl_get();
  return c != nullptr && c->ioWorkers == 2 ? 1 : 0;
}

int vhppctl_steps_to_workers() {
  const ParallelProcessingControl* c = vhppctl_get();
  return c != nullptr && c->stepMode == 4 ? 1 : 0;
}

int vhppctl_parallel_steps() {
  const ParallelProcessingControl* c = vhppctl_get();
  return c != nullptr && c->parallelSteps == 16 ? 1 : 0;
}

int vhppctl_worker_kind() {
  const ParallelProcessingControl* c = vhppctl_get();
  return c == nullptr ? 0 : c->workerKind;
}

int vhppctl_io_kind() { return made()->ioKind; }

int vhppctl_memory_kind() {
  const ParallelProcessingControl* c = vhppctl_get();
  return c == nullptr || c->memoryKind == 0 ? 5 : c->memoryKind;
}

int vhppctl_can_start_cpu_worker() {
  const ParallelProcessingControl* c = made();
  return c->cpuWorkersAlive < c->cpuWorkersPlanned && c->admission == 17 ? 1 : 0;
}

int vhppctl_can_add_worker() { return vhppctl_can_start_cpu_worker(); }

int vhppctl_can_start_io_worker() {
  const ParallelProcessingControl* c = made();
  return c->ioWorkersStarted < c->ioWorkersPlanned && c->admission == 17 ? 1 : 0;
}

int vhppctl_degrade_reason() { return made()->degradeReason; }

int vhppctl_cpu_workers() {
  const ParallelProcessingControl* c = made();
  return c->stepMode == 4 ? c->cpuWorkersPlanned : 0;
}

int vhppctl_io_workers() {
  const ParallelProcessingControl* c = made();
  return c->ioWorkers == 2 ? c->ioWorkersPlanned : 0;
}

int vhppctl_active_workers() { return made()->cpuWorkersAlive; }

int vhppctl_io_workers_started() { return made()->ioWorkersStarted; }

int vhppctl_read_mode() { return made()->readingExtent; }

void vhppctl_count_cpu_start(int isCpu) {
  ParallelProcessingControl* c = made();
  ++c->workersStarted;
  if (isCpu != 0) {
    ++c->cpuWorkersAlive;
    ++c->cpuWorkersStartedTotal;
  }
}

void vhppctl_count_io_start(int isIo) {
  ParallelProcessingControl* c = made();
  ++c->workersStarted;
  if (isIo != 0) ++c->ioWorkersStarted;
}

ParallelProcessingControl* vhppctl_cpu_worker_ended() {
  ParallelProcessingControl* c = made();
  if (--c->cpuWorkersAlive < 0) vhinterr("VHPPCTL", 1);
  return c;
}

void vhppctl_warn(int number) { vhperr(number, 2, nullptr, 0); }

std::int32_t vhppctl_cpu_process_count() {
  const std::int32_t value = setting("VARNHOLT_MAXIMUM_CPU_PROCESSES");
  if (std::getenv("VARNHOLT_MAXIMUM_CPU_PROCESSES") != nullptr && value != -1) {
    return value <= 0 ? 1 : value;
  }
  const ProcessorTopology& t = topology();
  const std::int32_t count = coresPermitted(t.cores > 0 ? t.cores : t.logicalProcessors);
  return count > 0 ? count : 1;
}

int vhpprini() { return g_processResourcesInUse.exchange(1); }

void vhpprclp() {
  if (g_processResourcesInUse.exchange(0) == 0) return;
  if (vhinvocation_count() == 0 && vhinvocation_current() == 1) vhmem_release_all();
}
