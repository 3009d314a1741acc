// The stage graph's buffer managers.
#include "common/StageController/BufferManager.h"

#include "common/StageController/StageController.h"

// Hands filled buffers on through the base class's queue and tells the stage controller once when
// the first of them has come.
BufferManager::BufferManager(const std::vector<DataBuffer*>& buffers, StageController* controller)
    : ThreadsafeBufferManager<DataBuffer>(buffers), controller_(controller) {}

void BufferManager::putFilledBuffer(DataBuffer* buffer) {
  ThreadsafeBufferManager<DataBuffer>::putFilledBuffer(buffer);
  // The buffer is already queued at this point, so a stage started by the notification can find
  // it.
  if (firstFilledNotified_ || !isActiveUnderBothLocks()) return;
  firstFilledNotified_ = true;
  controller_->notifyThatBufferManagerHasRecievedFirstFilledBuffer(this);
}
