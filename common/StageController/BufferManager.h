// The buffer manager of one link of a stage graph: the thread-safe hand-over of stage buffers
// between the producing and the consuming stage, which also tells the stage controller when
// its first filled buffer arrives; that notification is what starts the consuming stage.
#pragma once

#include <vector>

#include "common/DatabaseIo/ThreadsafeBufferManager.h"
#include "common/StageController/DataBuffer.h"

class StageController;

class BufferManager : public ThreadsafeBufferManager<DataBuffer> {
 public:
  // Takes ownership of the buffers; controller is notified of the first filled buffer.
  BufferManager(const std::vector<DataBuffer*>& buffers, StageController* controller);
  ~BufferManager() override = default;

  // Queues the buffer as filled; the first one put while the manager is active notifies the
  // controller, in the calling thread and with no lock held. After releaseWaiters the buffer is
  // queued silently.
  void putFilledBuffer(DataBuffer* buffer) override;

 private:
  StageController* controller_;  // not owned
  bool firstFilledNotified_ = false;  // only the producer's thread reads and sets it
};
