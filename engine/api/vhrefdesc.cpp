// Per-worker reformat descriptors. A worker that starts copies the descriptor and its reformat
// once per thread through the cloned-memory map, so every worker reformats with its own state.
#include "engine/api/vhrefdesc.h"

#include "engine/api/vhmem.h"
#include "engine/definitions/OutputReformat.h"
#include "engine/execution/vhclonemap.h"

WorkerReformatDescriptor* vhrefdesc_new(OutputReformat* reformat) {
  auto* descriptor =
      static_cast<WorkerReformatDescriptor*>(vhgtmef(sizeof(WorkerReformatDescriptor)));
  descriptor->reformat = reformat;
  descriptor->counter = static_cast<std::int32_t*>(vhgtmef(sizeof(std::int32_t)));
  *descriptor->counter = 0;
  descriptor->clone = vhrefdesc_clone;
  descriptor->free = vhrefdesc_free;
  return descriptor;
}

WorkerReformatDescriptor* vhrefdesc_clone(WorkerReformatDescriptor* descriptor) {
  auto* copy = static_cast<WorkerReformatDescriptor*>(vhclonememoryfragment(descriptor));
  if (descriptor->reformat != nullptr) {
    auto* clone =
        static_cast<OutputReformat*>(vhclonedmemorymap_get_clone(descriptor->reformat));
    if (clone == nullptr) clone = descriptor->reformat->clone(descriptor->reformat);
    copy->reformat = clone;
  }
  return copy;
}

void vhrefdesc_free(WorkerReformatDescriptor* copy) {
  if (copy == nullptr) return;
  if (copy->reformat != nullptr && vhclonedmemorymap_is_clone(copy->reformat))
    copy->reformat->release(copy->reformat);
  vhclonememoryfragment_free(copy);
}
