// The engine's side of a stage graph: the process interfaces the engine's in-process
// invocation implements, the narrow buffer interfaces through which it reads and fills stage
// buffers, and the opaque stage identifiers the engine-facing controller hands out.
#pragma once

#include <cstdint>

// Opaque handles of stages; their addresses key the controller's maps. The caller deletes them.
class HalvornEngineStageId {
 public:
  virtual ~HalvornEngineStageId() = default;
};
class HalvornEngineDataProducingStageId : public HalvornEngineStageId {};
class HalvornEngineDataConsumingStageId : public HalvornEngineStageId {};

// The filled buffers of one input of the process. The reader calls getNextBuffer first (false
// once the buffers were released), then reads the buffer it got.
class HalvornEngineInputBufferManager {
 public:
  virtual ~HalvornEngineInputBufferManager() = default;
  virtual const char* getBuffer() = 0;
  virtual uint32_t getFilledSize() = 0;
  virtual bool isLastBuffer() = 0;
  virtual bool getNextBuffer() = 0;
  // Releases every waiter of the input; the reader's cancel calls it, from any thread.
  virtual void release() = 0;
};

// The free buffers of one output of the process: it fills the current buffer and hands it on
// with releaseData (false when no next buffer can be had). A producer that ends calls
// releaseData with last set, also when it produced nothing.
class HalvornEngineOutputBufferManager {
 public:
  virtual ~HalvornEngineOutputBufferManager() = default;
  virtual char* getBuffer() = 0;
  virtual uint32_t getBufferSize() = 0;
  virtual bool releaseData(uint32_t filledAreaSize, bool last) = 0;
};

// A process of the graph: run answers true for success (it reports its own failures); abort
// asks a running process to stop, from another thread.
class HalvornEngineProcess {
 public:
  virtual ~HalvornEngineProcess() = default;
  virtual bool run() = 0;
  virtual void abort() = 0;
};
class HalvornEngineDataConsumingProcess : public virtual HalvornEngineProcess {
 public:
  virtual void setInputBufferManager(HalvornEngineInputBufferManager* manager, int32_t port) = 0;
};
class HalvornEngineDataProducingProcess : public virtual HalvornEngineProcess {
 public:
  virtual void setOutputBufferManager(HalvornEngineOutputBufferManager* manager,
                                      int32_t port) = 0;
};
class HalvornEngineDataManipulatingProcess : public virtual HalvornEngineDataConsumingProcess,
                                             public virtual HalvornEngineDataProducingProcess {};
