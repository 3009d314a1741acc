// The per-worker descriptor of an output reformat: the reformat object, a counter, and the
// routines that give a worker thread its own copy of both and free that copy again.
#pragma once

#include <cstdint>

struct OutputReformat;
struct WorkerReformatDescriptor;

using ReformatDescriptorClone = WorkerReformatDescriptor* (*)(WorkerReformatDescriptor*);
using ReformatDescriptorFree = void (*)(WorkerReformatDescriptor*);

struct WorkerReformatDescriptor {
  OutputReformat* reformat;
  std::int32_t* counter;  // starts at 0
  ReformatDescriptorClone clone;
  ReformatDescriptorFree free;
};

// A descriptor from the general area for the reformat (may be none).
WorkerReformatDescriptor* vhrefdesc_new(OutputReformat* reformat);

// The calling thread's copy of the descriptor; its reformat is the thread's known clone of the
// reformat, or a new one from the reformat's own clone routine.
WorkerReformatDescriptor* vhrefdesc_clone(WorkerReformatDescriptor* descriptor);

// Releases a copy made by vhrefdesc_clone: its reformat when that is one of the thread's clones,
// then the copy itself.
void vhrefdesc_free(WorkerReformatDescriptor* copy);
