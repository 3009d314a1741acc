// The reformat of an output as the record-processing set-up builds it: what a worker needs to
// give itself a private copy and to release it again.
#pragma once

struct OutputReformat {
  // A copy for the calling worker thread.
  OutputReformat* (*clone)(OutputReformat* self);
  // Releases a copy made by clone.
  void (*release)(OutputReformat* self);
};
