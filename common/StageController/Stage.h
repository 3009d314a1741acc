// The units of work of a stage graph. Each stage runs once on a thread of its own, started by
// the stage controller; run reports the outcome of execute to the controller as an event
// (finished, or abort after a failure). Producing stages fill the buffers of an output buffer
// manager, consuming stages empty those of an input buffer manager; when two stages are linked
// the controller asks both for their buffer requirements.
//
// Stage is a virtual base, so that a stage that both produces and consumes has one Stage part;
// the most-derived class constructs it with the controller.
#pragma once

#include <cstdint>

#include "common/Generic/System/RunnableInterface.h"
#include "common/StageController/StageStatistics.h"

class BufferManager;
class StageController;

class Stage : public RunnableInterface {
 public:
  // A null controller is an internal error.
  explicit Stage(StageController* controller);
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  ~Stage() override;

  // In the stage's thread: execute, then EVENT_STAGE_FINISHED, or EVENT_ABORT when execute
  // answered false or threw a status exception (whose message is written first). No other
  // exception is caught here.
  void run() override;
  // Called by the controller, under its mutex, just before the stage's thread starts.
  virtual void prepareToStart() {}
  // Called by the controller's thread during an abort, started or not: ends a running execute.
  virtual void abort() {}
  // Called by the controller after an abort, once every stage thread has ended.
  virtual void reportResults() {}
  // Asked once the stage's thread has started: true counts the stage towards the controller's
  // deferred-commit release.
  virtual bool hasDeferredCommit() { return false; }
  // The stage's work; true for success.
  virtual bool execute() = 0;

  StageStatistics* getStatistics() const { return statistics_; }
  StageController* getController() const { return controller_; }

 private:
  StageStatistics* statistics_;  // owned
  StageController* controller_;  // not owned
};

class DataProducingStage : public virtual Stage {
 public:
  DataProducingStage() : Stage(nullptr) {}
  // The buffer manager the stage fills for the port.
  virtual void setOutputBufferManager(BufferManager* bufferManager, int32_t port) = 0;
  // The least buffer size and the longest record the stage needs; 0 for either when it does
  // not care.
  virtual void getBufferRequirements(int32_t& minimumBufferSize, int32_t& maximumRecordLength) {
    minimumBufferSize = 0;
    maximumRecordLength = 0;
  }
  virtual int32_t getNumberOfBuffers() { return 3; }
};

class DataConsumingStage : public virtual Stage {
 public:
  DataConsumingStage() : Stage(nullptr) {}
  // The buffer manager the stage empties for the port.
  virtual void setInputBufferManager(BufferManager* bufferManager, int32_t port) = 0;
  virtual void getBufferRequirements(int32_t& minimumBufferSize, int32_t& maximumRecordLength) {
    minimumBufferSize = 0;
    maximumRecordLength = 0;
  }
  virtual int32_t getNumberOfBuffers() { return 2; }
};

// Asked as a producer it wants 3 buffers, as a consumer 2. Both sides are virtual bases, so
// that a class joining a manipulating stage with producing and consuming parts has one of each.
class DataManipulatingStage : public virtual DataProducingStage, public virtual DataConsumingStage {
 public:
  DataManipulatingStage() : Stage(nullptr), DataProducingStage(), DataConsumingStage() {}
};
