// The bind buffers of one statement and their hand-over between the fetching thread and the
// unloading activities.
#pragma once

#include <vector>

#include "common/DatabaseIo/BindBuffer.h"
#include "common/DatabaseIo/ThreadsafeBufferManager.h"

class BindBufferManager : public ThreadsafeBufferManager<BindBuffer> {
 public:
  // Takes ownership of the buffers; there is at least one.
  explicit BindBufferManager(const std::vector<BindBuffer*>& buffers)
      : ThreadsafeBufferManager<BindBuffer>(buffers) {}
  // The first buffer, whose layout the DBMS readers bind.
  BindBuffer* getFirstBindBuffer() const { return getBuffers().front(); }
};
