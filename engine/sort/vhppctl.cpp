// Parallel-processing control of an invocation (the settings that the run-time services read).
#include "engine/sort/vhppctl.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"

ParallelProcessingControl* vhppctl_get() { return vhctx()->parallelControl; }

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
  return control == nullptr || control->memoryKind == 0 ? 5 : control->memoryKind;
}

int vhppctl_is_parallel() {
  ParallelProcessingControl* control = vhctx()->parallelControl;
  return control != nullptr && control->mode == 11 ? 1 : 0;
}
