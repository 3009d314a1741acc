// The engine-facing stage controller: it builds the stages of a graph out of the engine's
// database inputs, database outputs and engine processes, hands out stage identifiers, links
// stages by identifier with buffer managers sized by both stages' requirements, and reports
// every failure through the run's message writer instead of throwing it.
#pragma once

#include <cstdint>
#include <map>

#include "common/HalvornEngine/HalvornEngineExecutionController.h"
#include "common/StageController/StageController.h"

class DataConsumingStage;
class DataProducingStage;

class HalvornEngineStageController : public StageController,
                                     public HalvornEngineExecutionController {
 public:
  HalvornEngineStageController(HalvornEngineExecutionEnvironment* environment,
                               MessageWriterInterface* writer);
  ~HalvornEngineStageController() override;

  // The notifier arguments are accepted and not used: failures go to the message writer.
  bool addDataManipulatingProcess(HalvornEngineDataManipulatingProcess* process,
                                  HalvornEngineDataProducingStageId** producing,
                                  HalvornEngineDataConsumingStageId** consuming,
                                  ExceptionNotifier* notifier) override;
  bool addDataProducingProcess(HalvornEngineDataProducingProcess* process,
                               HalvornEngineDataProducingStageId** producing,
                               ExceptionNotifier* notifier) override;
  bool addDataConsumingProcess(HalvornEngineDataConsumingProcess* process,
                               HalvornEngineDataConsumingStageId** consuming,
                               ExceptionNotifier* notifier) override;
  // Executes the output's write statement and adds a write stage started by its first buffer.
  bool addDatabaseOutput(HalvornEngineDatabaseOutput* output,
                         HalvornEngineDataConsumingStageId** consuming,
                         ExceptionNotifier* notifier) override;
  // Executes the input's read statement and adds a read stage started at once.
  bool addDatabaseInput(HalvornEngineDatabaseInput* input,
                        HalvornEngineDataProducingStageId** producing,
                        ExceptionNotifier* notifier) override;
  // Buffers of the larger size and record length of the two stages (2 MiB records when
  // neither knows one), as many as the more demanding stage asks for.
  bool LinkStagesUsingBufferManager(HalvornEngineDataProducingStageId* producing,
                                    int32_t producerPort,
                                    HalvornEngineDataConsumingStageId* consuming,
                                    int32_t consumerPort, ExceptionNotifier* notifier) override;
  // A failure is notified as a HalvornEngineStatusMessage and answers false.
  bool runApplication(ExceptionNotifier* notifier) override;
  using StageController::runApplication;
  // False only when the graph completed by an abort.
  bool waitForCompletion(int32_t milliseconds, bool* completed) override;
  using StageController::waitForCompletion;
  // An identifier the controller did not issue is an internal error.
  void getDataProducingStageStatistics(HalvornEngineDataProducingStageId* stage,
                                       StageStatistics* statistics) override;
  void getDataConsumingStageStatistics(HalvornEngineDataConsumingStageId* stage,
                                       StageStatistics* statistics) override;
  void requestAbort() override { postEvent(EVENT_ABORT); }

 private:
  // Runs one step of building the graph: a failure with a status is written as a message and
  // answered false.
  template <class Step>
  bool answer(Step step);
  // Adds a stage to the graph and hands out the new id it is known by.
  template <class Id, class Map>
  void addStageAs(typename Map::mapped_type stage, bool producing, Map& ids, Id** out);

  std::map<HalvornEngineDataProducingStageId*, DataProducingStage*>
      m_stageIdToDataProducingStageMap;
  std::map<HalvornEngineDataConsumingStageId*, DataConsumingStage*>
      m_stageIdToDataConsumingStageMap;
};
