// The owner and driver of a stage graph: it keeps the stages and the buffer managers that link
// them, starts a thread for each stage when the stage has work (the stages to start at once
// when the application runs, a consuming stage when its first filled buffer arrives), and runs
// an event loop in its caller's thread that counts finished stages, releases deferred commits
// once every deferred-commit target has written its last buffer, and stops the whole graph on
// the first failure.
//
// Stage threads reach the controller only through events (0 start next stages, 1 stage
// finished, 2 consuming stage finished, 3 abort; an abort is queued in front). The controller
// mutex guards the event queue, the stages to start and the started count; it is never held
// while a stage runs, while threads are joined or while another object's lock is taken
// (starting a stage creates its thread under it). Everything else is touched only by the
// caller's thread once the graph is built.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"

class BufferManager;
class DataConsumingStage;
class MessageWriterInterface;
class SemaphoreSystemObject;
class Stage;
class StatusMessage;
class ThreadSystemObject;
class VerifiedMutexSystemObject;

class StageController {
 public:
  static constexpr int32_t EVENT_START_NEXT_STAGES = 0;
  static constexpr int32_t EVENT_STAGE_FINISHED = 1;
  static constexpr int32_t EVENT_CONSUMING_STAGE_FINISHED = 2;
  static constexpr int32_t EVENT_ABORT = 3;
  // The status after an abort.
  static constexpr int32_t STATUS_ABORTED = 3;

  // Neither is owned. Throws ExceptionWithStatus 1853 or 1905 when the mutex or a semaphore
  // cannot be initialised.
  StageController(HalvornEngineExecutionEnvironment* environment, MessageWriterInterface* writer);
  StageController(const StageController&) = delete;
  StageController& operator=(const StageController&) = delete;
  // Deletes the stages, then the buffer managers. A graph that is still running is stopped as
  // by an abort first, so that no stage thread outlives what it uses.
  virtual ~StageController();

  // Queues the event (an abort in front) and signals the event semaphore; any thread.
  virtual void postEvent(int32_t event);
  // Takes ownership of the stage; startAtOnce puts it among the stages the run starts first.
  virtual void addStage(Stage* stage, bool startAtOnce);
  // Takes ownership of the buffer manager.
  virtual void addBufferManager(BufferManager* bufferManager);
  // Queues the start of the first stages; throws 1326 when there is none to start at once.
  virtual void runApplication();
  // Handles at most one event, waiting up to the timeout for it; true when the graph has
  // completed, normally or by abort.
  virtual bool waitForCompletion(int32_t milliseconds);
  // Records the stage that consumes the manager (1326 when mapped before); a consuming stage
  // with a deferred commit is counted now, so that the commit release waits for every such
  // target of the graph, started yet or not.
  virtual void mapBufferManagerToDataConsumingStage(BufferManager* bufferManagerPtr,
                                                    DataConsumingStage* dataConsumingStagePtr);
  // In the producer's thread: schedules the start of the stage that consumes the manager.
  virtual void notifyThatBufferManagerHasRecievedFirstFilledBuffer(BufferManager* bufferManager);
  virtual HalvornEngineExecutionEnvironment* getExecutionEnvironment() { return environment_; }
  virtual void writeMessage(const StatusMessage& message);
  virtual MessageWriterInterface* getMessageWriter() { return writer_; }
  // 0 while running, 3 after an abort.
  virtual int32_t getStatus() { return status_; }

  // A deferred-commit write stage's wait for the release of the commits; 1862 on failure.
  void waitForCommitRelease();

 private:
  void actOnFirstFilledBufferFromBufferManager(BufferManager* bufferManager);
  // Under the controller mutex: starts the stages not started yet; false when a start failed.
  bool startNextStages();
  bool startStage(Stage* stage);
  void abortGraph();
  void joinThreads();
  void lock();
  void unlock();
  void signal(SemaphoreSystemObject* semaphore);

  std::vector<Stage*> m_stages;                 // owned
  std::vector<Stage*> m_stagesToStart;          // a subset of m_stages; under the mutex
  std::vector<BufferManager*> bufferManagers_;  // owned
  std::vector<ThreadSystemObject*> threads_;    // owned
  std::deque<int32_t> events_;                  // under the mutex
  int32_t status_ = 0;
  VerifiedMutexSystemObject* mutex_;            // owned
  SemaphoreSystemObject* eventSemaphore_;       // owned; one signal per posted event
  SemaphoreSystemObject* commitRelease_;        // owned
  std::map<BufferManager*, DataConsumingStage*> m_bufferManagerToDataConsumingStageMap;
  int32_t startedCount_ = 0;                    // under the mutex
  int32_t finishedCount_ = 0;
  std::set<DataConsumingStage*> deferredCommitStages_;  // every one linked
  int32_t deferredCommitFinishedCount_ = 0;
  bool completed_ = false;
  HalvornEngineExecutionEnvironment* environment_;  // not owned
  MessageWriterInterface* writer_;                  // not owned
};
