// A FIFO special file created under a path and used as a file object. Opening never waits for
// the other end; in non-blocking use a transfer that moves nothing pauses one second so that
// callers can poll in a loop.
#pragma once

#include "common/Generic/System/FileSystemObject.h"

class NamedPipeSystemObject : public virtual FileSystemObject {
 public:
  static NamedPipeSystemObject* create();

  // Not provided: stops the process.
  virtual bool reservedPipeOperation();
  // Always true.
  virtual bool isPipeAvailable() { return true; }
};
