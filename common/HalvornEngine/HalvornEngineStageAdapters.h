// Engine processes as stages of a graph: the adapter's execute is the process's run and its
// abort the process's abort; linking a producing side makes an output buffer adapter over the
// link's buffer manager and hands it to the process for the port, linking a consuming side an
// input buffer adapter. The adapters own the buffer adapters they made; the buffer managers and
// the process stay their owners'.
#pragma once

#include <cstdint>
#include <vector>

#include "common/StageController/Stage.h"

class HalvornEngineInputBufferAdapter;
class HalvornEngineOutputBufferAdapter;
class HalvornEngineProcess;

class HalvornEngineStageAdapter : public virtual Stage {
 public:
  // A null process throws 1326.
  HalvornEngineStageAdapter(HalvornEngineProcess* halvornEngineProcessPtr,
                            StageController* controller);
  // The process's run.
  bool execute() override;
  // The process's abort.
  void abort() override;

 protected:
  HalvornEngineProcess* getProcess() const { return halvornEngineProcessPtr_; }

 private:
  HalvornEngineProcess* halvornEngineProcessPtr_;  // not owned
};

class HalvornEngineDataProducingStageAdapter : public virtual HalvornEngineStageAdapter,
                                               public virtual DataProducingStage {
 public:
  HalvornEngineDataProducingStageAdapter(HalvornEngineProcess* process,
                                         StageController* controller);
  ~HalvornEngineDataProducingStageAdapter() override;
  // A new output adapter (which takes its first free buffer at once) for the process's port.
  void setOutputBufferManager(BufferManager* bufferManager, int32_t port) override;

 private:
  std::vector<HalvornEngineOutputBufferAdapter*> outputAdapters_;  // owned
};

class HalvornEngineDataConsumingStageAdapter : public virtual HalvornEngineStageAdapter,
                                               public virtual DataConsumingStage {
 public:
  HalvornEngineDataConsumingStageAdapter(HalvornEngineProcess* process,
                                         StageController* controller);
  ~HalvornEngineDataConsumingStageAdapter() override;
  // A new input adapter for the process's port.
  void setInputBufferManager(BufferManager* bufferManager, int32_t port) override;

 private:
  std::vector<HalvornEngineInputBufferAdapter*> inputAdapters_;  // owned
};

class HalvornEngineDataManipulatingStageAdapter : public DataManipulatingStage,
                                                  public HalvornEngineDataConsumingStageAdapter,
                                                  public HalvornEngineDataProducingStageAdapter {
 public:
  HalvornEngineDataManipulatingStageAdapter(HalvornEngineProcess* process,
                                            StageController* controller);
};
