// The engine-facing controller of a stage graph. The planner of a run makes one through
// halvornengine_create_execution_controller, adds a stage per database input and output and
// one for the engine's own process, links them, runs the application and waits for it in
// steps, asking for an abort when the engine is interrupted. Every add and link answers true
// on success; on a failure it has written the failure's message and answers false.
#pragma once

#include <cstdint>

#include "common/Generic/Serialization/AbortRequestHandler.h"
#include "common/HalvornEngine/HalvornEngineProcess.h"
#include "common/StageController/StageStatistics.h"

class ExceptionNotifier;
class HalvornEngineDatabaseInput;
class HalvornEngineDatabaseOutput;
class HalvornEngineExecutionEnvironment;
class MessageWriterInterface;

class HalvornEngineExecutionController : public AbortRequestHandler {
 public:
  ~HalvornEngineExecutionController() override = default;
  // Stops the whole graph; any thread.
  void requestAbort() override = 0;
  virtual bool addDataManipulatingProcess(HalvornEngineDataManipulatingProcess* process,
                                          HalvornEngineDataProducingStageId** producing,
                                          HalvornEngineDataConsumingStageId** consuming,
                                          ExceptionNotifier* notifier) = 0;
  virtual bool addDataProducingProcess(HalvornEngineDataProducingProcess* process,
                                       HalvornEngineDataProducingStageId** producing,
                                       ExceptionNotifier* notifier) = 0;
  virtual bool addDataConsumingProcess(HalvornEngineDataConsumingProcess* process,
                                       HalvornEngineDataConsumingStageId** consuming,
                                       ExceptionNotifier* notifier) = 0;
  virtual bool addDatabaseOutput(HalvornEngineDatabaseOutput* output,
                                 HalvornEngineDataConsumingStageId** consuming,
                                 ExceptionNotifier* notifier) = 0;
  virtual bool addDatabaseInput(HalvornEngineDatabaseInput* input,
                                HalvornEngineDataProducingStageId** producing,
                                ExceptionNotifier* notifier) = 0;
  virtual bool LinkStagesUsingBufferManager(HalvornEngineDataProducingStageId* producing,
                                            int32_t producerPort,
                                            HalvornEngineDataConsumingStageId* consuming,
                                            int32_t consumerPort, ExceptionNotifier* notifier) = 0;
  virtual bool runApplication(ExceptionNotifier* notifier) = 0;
  // Handles at most one event within the timeout; *completed tells whether the graph has
  // ended. False only when it ended by an abort.
  virtual bool waitForCompletion(int32_t milliseconds, bool* completed) = 0;
  virtual void getDataProducingStageStatistics(HalvornEngineDataProducingStageId* stage,
                                               StageStatistics* statistics) = 0;
  virtual void getDataConsumingStageStatistics(HalvornEngineDataConsumingStageId* stage,
                                               StageStatistics* statistics) = 0;
};
