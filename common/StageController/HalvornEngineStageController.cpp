// The engine-facing stage controller.
#include "common/StageController/HalvornEngineStageController.h"

#include <algorithm>
#include <vector>

#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/HalvornEngine/HalvornEngineDatabaseIOAdapters.h"
#include "common/HalvornEngine/HalvornEngineStageAdapters.h"
#include "common/HalvornEngine/HalvornEngineStatusMessage.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/BufferManager.h"
#include "common/StageController/DataBuffer.h"
#include "common/StageController/DatabaseStages.h"
#include "common/StageController/StageBuffer.h"

namespace {

// Builds a stage graph from engine objects and runs it. The add methods wrap an input, output or
// process in a stage, register it with the base controller and hand out a new id, whose address is
// the stage's key in one of two maps. Linking looks up both ids, so the stages must be added
// first, and gives the two stages one common buffer manager. These building steps run inside
// answer, which turns an exception with a status into a written message and false.
const char kHalvornEngineStageControllerSource[] =
    "StageController/HalvornEngineStageController.cpp";

// The cast gives null for a null input as well as for one of another class; either throws with a
// status, which the calling add method answers with false.
ReadSqlStatement* readStatementOf(HalvornEngineDatabaseInput* input) {
  auto* adapter = dynamic_cast<HalvornEngineDatabaseInputAdapter*>(input);
  if (adapter == nullptr) {
    throwRuntimeExceptionWithStatus("readSqlStatementPtr!=NULL",
                                    kHalvornEngineStageControllerSource,
                                    "HalvornEngineDatabaseInputAdapter::getReadSqlStatement");
  }
  return adapter->getReadSqlStatement();
}

WriteSqlStatement* writeStatementOf(HalvornEngineDatabaseOutput* output) {
  auto* adapter = dynamic_cast<HalvornEngineDatabaseOutputAdapter*>(output);
  if (adapter == nullptr) {
    throwRuntimeExceptionWithStatus("writeSqlStatementPtr!=NULL",
                                    kHalvornEngineStageControllerSource,
                                    "HalvornEngineDatabaseOutputAdapter::getWriteSqlStatement");
  }
  return adapter->getWriteSqlStatement();
}

}  // namespace

HalvornEngineStageController::HalvornEngineStageController(
    HalvornEngineExecutionEnvironment* environment, MessageWriterInterface* writer)
    : StageController(environment, writer) {}

// The maps hold plain pointers, so clearing them deletes no stage.
HalvornEngineStageController::~HalvornEngineStageController() {
  m_stageIdToDataProducingStageMap.clear();
  m_stageIdToDataConsumingStageMap.clear();
}

// Only exceptions that carry a status are turned into an answer; others pass through to the
// caller. The step runs before answer returns, so its lambda may capture the caller's arguments by
// reference.
template <class Step>
bool HalvornEngineStageController::answer(Step step) {
  try {
    step();
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    writeMessage(exception.getStatusMessage());
    return false;
  }
}

// The stage parameter takes its type from the map, so Map is deduced from ids alone and a pointer
// to a derived stage converts to the map's base type.
template <class Id, class Map>
void HalvornEngineStageController::addStageAs(typename Map::mapped_type stage, bool producing,
                                              Map& ids, Id** out) {
  // Adding comes first: if it throws, no id is created and the caller's pointer stays unchanged.
  addStage(stage, producing);
  auto* id = new Id();
  *out = id;
  ids[id] = stage;
}

bool HalvornEngineStageController::addDatabaseInput(HalvornEngineDatabaseInput* input,
                                                    HalvornEngineDataProducingStageId** producing,
                                                    ExceptionNotifier*) {
  return answer([&] {
    ReadSqlStatement* statement = readStatementOf(input);
    // The environment is set before the statement executes, and the stage is made only afterwards,
    // so a statement that throws leaves no stage in the graph.
    statement->setExecutionEnvironment(getExecutionEnvironment());
    statement->execute(*getMessageWriter());
    addStageAs(new DatabaseReadStage(statement, this), true, m_stageIdToDataProducingStageMap,
               producing);
  });
}

bool HalvornEngineStageController::addDatabaseOutput(HalvornEngineDatabaseOutput* output,
                                                     HalvornEngineDataConsumingStageId** consuming,
                                                     ExceptionNotifier*) {
  return answer([&] {
    WriteSqlStatement* statement = writeStatementOf(output);
    statement->setExecutionEnvironment(getExecutionEnvironment());
    statement->execute(*getMessageWriter());
    addStageAs(new DatabaseWriteStage(statement, this), false, m_stageIdToDataConsumingStageMap,
               consuming);
  });
}

bool HalvornEngineStageController::addDataProducingProcess(
    HalvornEngineDataProducingProcess* process, HalvornEngineDataProducingStageId** producing,
    ExceptionNotifier*) {
  return answer([&] {
    addStageAs(new HalvornEngineDataProducingStageAdapter(process, this), true,
               m_stageIdToDataProducingStageMap, producing);
  });
}

bool HalvornEngineStageController::addDataConsumingProcess(
    HalvornEngineDataConsumingProcess* process, HalvornEngineDataConsumingStageId** consuming,
    ExceptionNotifier*) {
  return answer([&] {
    addStageAs(new HalvornEngineDataConsumingStageAdapter(process, this), false,
               m_stageIdToDataConsumingStageMap, consuming);
  });
}

bool HalvornEngineStageController::addDataManipulatingProcess(
    HalvornEngineDataManipulatingProcess* process, HalvornEngineDataProducingStageId** producing,
    HalvornEngineDataConsumingStageId** consuming, ExceptionNotifier*) {
  return answer([&] {
    auto* stage = new HalvornEngineDataManipulatingStageAdapter(process, this);
    // Added as not producing although it also has output: like a write stage, it is started by its
    // first filled input buffer rather than at once.
    addStage(stage, false);
    auto* producingId = new HalvornEngineDataProducingStageId();
    auto* consumingId = new HalvornEngineDataConsumingStageId();
    *producing = producingId;
    *consuming = consumingId;
    // One stage is entered under two ids, so it can be linked as the consumer of one link and as
    // the producer of another.
    m_stageIdToDataProducingStageMap[producingId] = stage;
    m_stageIdToDataConsumingStageMap[consumingId] = stage;
  });
}

bool HalvornEngineStageController::LinkStagesUsingBufferManager(
    HalvornEngineDataProducingStageId* producing, int32_t producerPort,
    HalvornEngineDataConsumingStageId* consuming, int32_t consumerPort, ExceptionNotifier*) {
  return answer([&] {
    // Ids are matched by address, so only a pointer handed out by an add method of this controller
    // is found.
    auto dataProducingStageIterator = m_stageIdToDataProducingStageMap.find(producing);
    if (!(dataProducingStageIterator != m_stageIdToDataProducingStageMap.end())) {
      throwRuntimeExceptionWithStatus(
          "dataProducingStageIterator != m_stageIdToDataProducingStageMap.end()",
          kHalvornEngineStageControllerSource, "\"LinkStagesUsingBufferManager::A1\"");
    }
    auto dataConsumingStageIterator = m_stageIdToDataConsumingStageMap.find(consuming);
    if (!(dataConsumingStageIterator != m_stageIdToDataConsumingStageMap.end())) {
      throwRuntimeExceptionWithStatus(
          "dataConsumingStageIterator != m_stageIdToDataConsumingStageMap.end()",
          kHalvornEngineStageControllerSource, "\"LinkStagesUsingBufferManager::A1\"");
    }
    DataProducingStage* producer = dataProducingStageIterator->second;
    DataConsumingStage* consumer = dataConsumingStageIterator->second;
    int32_t producerSize = 0;
    int32_t producerLength = 0;
    int32_t consumerSize = 0;
    int32_t consumerLength = 0;
    producer->getBufferRequirements(producerSize, producerLength);
    consumer->getBufferRequirements(consumerSize, consumerLength);
    // Size and length are chosen independently: 64000 and 100 from the producer with 32000 and 250
    // from the consumer give buffers of 64000 bytes and a record length of 250. A length of 0
    // loses to any positive one, so the default below applies only when neither stage reports one.
    const int32_t bufferSize = std::max(producerSize, consumerSize);
    int32_t recordLength = std::max(producerLength, consumerLength);
    if (recordLength == 0) recordLength = DataBuffer::APPROXIMATE_BUFFER_SIZE;
    // A partitioned read at concurrency level 4 asks for 8 buffers and a database write for 3, so
    // their link gets 8.
    const int32_t count = std::max(producer->getNumberOfBuffers(), consumer->getNumberOfBuffers());
    std::vector<DataBuffer*> buffers;
    // No manager owns the buffers yet, so a failure partway has to delete those already made.
    try {
      for (int32_t i = 0; i < count; ++i) {
        buffers.push_back(new StageBuffer(bufferSize, recordLength, StageBuffer::WRITE_BUFFER));
      }
    } catch (...) {
      for (DataBuffer* buffer : buffers) delete buffer;
      throw;
    }
    auto* manager = new BufferManager(buffers, this);
    try {
      consumer->setInputBufferManager(manager, consumerPort);
      // The first-buffer notification passes only the manager; this entry is what leads from it to
      // the consuming stage.
      mapBufferManagerToDataConsumingStage(manager, consumer);
      producer->setOutputBufferManager(manager, producerPort);
    } catch (...) {
      // Kept with the graph, so that adapters already given the manager never outlive it.
      addBufferManager(manager);
      throw;
    }
    addBufferManager(manager);
  });
}

bool HalvornEngineStageController::runApplication(ExceptionNotifier* notifier) {
  try {
    StageController::runApplication();
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    // Unlike the building steps, a failed run goes to the notifier; without one, false is the only
    // sign. The message is a local object, so a notifier must not keep its address.
    HalvornEngineStatusMessage message(exception.getStatusMessage());
    if (notifier != nullptr) notifier->notify(&message);
    return false;
  }
}

bool HalvornEngineStageController::waitForCompletion(int32_t milliseconds, bool* completed) {
  *completed = StageController::waitForCompletion(milliseconds);
  // True does not mean finished: when the time runs out, the result is true and completed is
  // false, so callers need both values. Completion by an abort gives false with completed true.
  return !(*completed && getStatus() == STATUS_ABORTED);
}

void HalvornEngineStageController::getDataProducingStageStatistics(
    HalvornEngineDataProducingStageId* stage, StageStatistics* statistics) {
  // The caller receives a copy of the figures as they stand now, which does not follow later
  // changes.
  auto found = m_stageIdToDataProducingStageMap.find(stage);
  if (found == m_stageIdToDataProducingStageMap.end())
    reportInternalError(kHalvornEngineStageControllerSource, 212);
  *statistics = *static_cast<Stage*>(found->second)->getStatistics();
}

void HalvornEngineStageController::getDataConsumingStageStatistics(
    HalvornEngineDataConsumingStageId* stage, StageStatistics* statistics) {
  // For a data manipulating stage this gives the same statistics as its producing id, since both
  // ids lead to one stage.
  auto found = m_stageIdToDataConsumingStageMap.find(stage);
  if (found == m_stageIdToDataConsumingStageMap.end())
    reportInternalError(kHalvornEngineStageControllerSource, 220);
  *statistics = *static_cast<Stage*>(found->second)->getStatistics();
}
