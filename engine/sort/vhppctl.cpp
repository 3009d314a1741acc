// Parallel-processing control of an invocation (the settings that the run-time services read).
#include "engine/sort/vhppctl.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"

#include <cerrno>
#include <cstdlib>

#include "common/Generic/Utilities/ProcessorProbe.h"

// Null until a control has been made, so a caller must test the result; the readers below supply
// defaults instead.
ParallelProcessingControl* vhppctl_get() { return vhctx()->parallelControl; }

// The first call makes the control, serial with private memory, whatever the code; codes other
// than 14 and 12 then change nothing.
void vhsetppa(int code) {
  InvocationContext* context = vhctx();
  if (context->parallelControl == nullptr) {
    context->parallelControl =
        static_cast<ParallelProcessingControl*>(vhgtmps(sizeof(ParallelProcessingControl)));
    context->parallelControl->mode = 12;
    context->parallelControl->memoryKind = 5;
  }
  ParallelProcessingControl* control = context->parallelControl;
  if (code == 14 || code == 12) {
    control->mode = 12;
    control->workerKind = 0;
    control->memoryKind = 5;
  }
}

int vhppctl_worker_kind() {
  ParallelProcessingControl* control = vhctx()->parallelControl;
  return control == nullptr ? 0 : control->workerKind;
}

int vhppctl_memory_kind() {
  ParallelProcessingControl* control = vhctx()->parallelControl;
  // A kind still at 0 counts as private, just as a missing control does.
  return control == nullptr || control->memoryKind == 0 ? 5 : control->memoryKind;
}

int vhppctl_is_parallel() {
  ParallelProcessingControl* control = vhctx()->parallelControl;
  return control != nullptr && control->mode == 11 ? 1 : 0;
}

std::int32_t vhppctl_cpu_process_count() {
  const char* text = std::getenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
  // Empty text must be caught here: strtol would give 0 with end at the terminator, and the count
  // would become 1.
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // The whole text must convert: "8x" stops at the x and falls through to the probe, as does a
    // number that overflows long.
    if (*end == '\0' && errno == 0) {
      if (value <= 0) return 1;
      return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
    }
  }
  // The probe starts a child process: ask it once per process.
  static const std::int32_t cores = [] {
    ProcessorTopology topology{};
    int errorCode = 0, errorNumber = 0;
    detect_processor_topology(&topology, &errorCode, &errorNumber);
    // With 0 cores and 8 logical processors the count is 8; with neither it is 1.
    std::int32_t count = topology.cores > 0 ? topology.cores : topology.logicalProcessors;
    return count > 0 ? count : 1;
  }();
  return cores;
}
