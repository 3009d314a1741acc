// The stage graph's controller and its event loop.
#include "common/StageController/StageController.h"

#include <algorithm>
#include <string>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/SemaphoreSystemObject.h"
#include "common/Generic/System/ThreadSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/BufferManager.h"
#include "common/StageController/Stage.h"
#include "common/StageController/VerifiedMutexSystemObject.h"

namespace {

const char kStageControllerSource[] = "StageController/StageController.cpp";
constexpr int kMsgSemaphoreWaiting = 1862;       // SEMAPHORE_WAITING_ERROR
constexpr int kMsgSemaphoreInitializing = 1905;  // SEMAPHORE_INITIALIZING_ERROR
constexpr int kMsgSemaphoreSignaling = 1929;     // SEMAPHORE_SIGNALING_ERROR
constexpr int kMsgThreadCreation = 1946;         // THREADCREATIONERROR

// Gives the caller an initialised semaphore to own, or throws 1905.
SemaphoreSystemObject* makeSemaphore() {
  SemaphoreSystemObject* semaphore = SemaphoreSystemObject::create();
  if (!semaphore->init("", 0)) {
    std::string text;
    int number = 0;
    // The error text belongs to the semaphore, so it is copied out before the delete.
    semaphore->getLastError(text, number);
    delete semaphore;
    throw ExceptionWithStatus(StatusMessage(kMsgSemaphoreInitializing, text, 2));
  }
  return semaphore;
}

}  // namespace

StageController::StageController(HalvornEngineExecutionEnvironment* environment,
                                 MessageWriterInterface* writer)
    : mutex_(nullptr),
      eventSemaphore_(nullptr),
      commitRelease_(nullptr),
      environment_(environment),
      writer_(writer) {
  // The destructor does not run when a constructor throws, so the handler frees what was made. The
  // pointers start as null, which makes deleting one not yet made harmless. commitRelease_ is
  // assigned last and nothing after it can throw, so it needs no delete there.
  try {
    mutex_ = new VerifiedMutexSystemObject();
    eventSemaphore_ = makeSemaphore();
    commitRelease_ = makeSemaphore();
  } catch (...) {
    delete eventSemaphore_;
    delete mutex_;
    throw;
  }
}

StageController::~StageController() {
  // A graph left running (its caller never waited for the end) is stopped here: no stage thread
  // may outlive the stages, buffers and statements it uses.
  if (!threads_.empty()) {
    // abortGraph can throw at its broadcast, before it has joined anything. The handler then does
    // the joining, because the deletes below must not start while a stage thread runs.
    try {
      abortGraph();
    } catch (const AbstractExceptionWithStatus&) {
      joinThreads();
    }
  }
  for (Stage* stage : m_stages) delete stage;
  m_stages.clear();
  for (BufferManager* manager : bufferManagers_) delete manager;
  bufferManagers_.clear();
  events_.clear();
  m_stagesToStart.clear();
  for (ThreadSystemObject* thread : threads_) delete thread;
  threads_.clear();
  delete commitRelease_;
  delete eventSemaphore_;
  m_bufferManagerToDataConsumingStageMap.clear();
  delete mutex_;
}

void StageController::lock() { mutex_->lock(); }

void StageController::unlock() { mutex_->unlock(); }

void StageController::signal(SemaphoreSystemObject* semaphore) {
  throwSystemObjectFailure(semaphore->signal(), *semaphore, kMsgSemaphoreSignaling);
}

// The event is queued and signalled under one hold of the mutex. An abort overtakes what is
// waiting: with 1 and 0 queued, posting 3 gives 3, 1, 0, and the next wake-up takes the abort.
void StageController::postEvent(int32_t event) {
  lock();
  if (event == EVENT_ABORT) {
    events_.push_front(event);
  } else {
    events_.push_back(event);
  }
  try {
    signal(eventSemaphore_);
  } catch (...) {
    // The mutex is given back before the exception goes on; otherwise the next thread to post
    // would block. The event itself stays queued.
    unlock();
    throw;
  }
  unlock();
}

// Both lists hold the same pointer, but only m_stages is deleted from. No mutex is taken, so
// stages must be added before the graph runs.
void StageController::addStage(Stage* stage, bool startAtOnce) {
  if (stage == nullptr) reportInternalError(kStageControllerSource, 106);
  m_stages.push_back(stage);
  if (startAtOnce) m_stagesToStart.push_back(stage);
}

void StageController::addBufferManager(BufferManager* bufferManager) {
  if (bufferManager == nullptr) {
    throwRuntimeExceptionWithStatus("bufferManager != 0", kStageControllerSource,
                                    "\"addBufferManager\"");
  }
  bufferManagers_.push_back(bufferManager);
}

// Only queues an event; the threads start when waitForCompletion handles it. An empty list is
// refused because no stage would run, and so no finish event would ever complete the graph.
void StageController::runApplication() {
  if (!(m_stagesToStart.size() > 0)) {
    throwRuntimeExceptionWithStatus("m_stagesToStart.size() > 0", kStageControllerSource,
                                    "\"runApplication::A1\"");
  }
  postEvent(EVENT_START_NEXT_STAGES);
}

void StageController::mapBufferManagerToDataConsumingStage(
    BufferManager* bufferManagerPtr, DataConsumingStage* dataConsumingStagePtr) {
  if (!(m_bufferManagerToDataConsumingStageMap.find(bufferManagerPtr) ==
        m_bufferManagerToDataConsumingStageMap.end())) {
    throwRuntimeExceptionWithStatus(
        "m_bufferManagerToDataConsumingStageMap.find(bufferManagerPtr) == "
        "m_bufferManagerToDataConsumingStageMap.end()",
        kStageControllerSource, "\"mapBufferManagerToDataConsumingStage::A1\"");
  }
  // A null stage is accepted and stored here; it is refused when the manager's first filled buffer
  // arrives.
  m_bufferManagerToDataConsumingStageMap[bufferManagerPtr] = dataConsumingStagePtr;
  // The question is put at linking time, so a stage must know by then whether it defers its
  // commit. The set counts a stage that consumes several managers once.
  if (dataConsumingStagePtr != nullptr && dataConsumingStagePtr->hasDeferredCommit()) {
    deferredCommitStages_.insert(dataConsumingStagePtr);
  }
}

void StageController::notifyThatBufferManagerHasRecievedFirstFilledBuffer(
    BufferManager* bufferManager) {
  actOnFirstFilledBufferFromBufferManager(bufferManager);
}

// Runs in the producer's thread, so it starts nothing itself: it appends the consumer to the
// stages to start and leaves the start to the thread that drives the event loop.
void StageController::actOnFirstFilledBufferFromBufferManager(BufferManager* bufferManager) {
  // The map is complete before any stage runs and is not changed after.
  auto found = m_bufferManagerToDataConsumingStageMap.find(bufferManager);
  if (!(found != m_bufferManagerToDataConsumingStageMap.end())) {
    throwRuntimeExceptionWithStatus(
        "bufferManagerToDataConsumingStageMapIterator != "
        "m_bufferManagerToDataConsumingStageMap.end()",
        kStageControllerSource, "\"actOnFirstFilledBufferFromBufferManager::A1\"");
  }
  DataConsumingStage* dataConsumingStagePtr = found->second;
  if (!(dataConsumingStagePtr != nullptr)) {
    throwRuntimeExceptionWithStatus("dataConsumingStagePtr != NULL", kStageControllerSource,
                                    "\"notifyThatBufferManagerHasRecievedFirstFilledBuffer::A1\"");
  }
  Stage* stage = dataConsumingStagePtr;
  lock();
  // Stages already started stay in the list, so the search finds them too. A consumer fed by two
  // managers is appended by the first and ignored for the second, and gets one thread.
  const bool appended =
      std::find(m_stagesToStart.begin(), m_stagesToStart.end(), stage) == m_stagesToStart.end();
  if (appended) m_stagesToStart.push_back(stage);
  unlock();
  // postEvent takes the mutex itself, hence the unlock before it.
  if (appended) postEvent(EVENT_START_NEXT_STAGES);
}

void StageController::writeMessage(const StatusMessage& message) {
  writer_->writeMessage(message);
}

// Blocks a stage thread until the broadcast that follows the last deferred target's event, or
// until the one in abortGraph. The return does not tell the two apart.
void StageController::waitForCommitRelease() {
  throwSystemObjectFailure(commitRelease_->wait(), *commitRelease_, kMsgSemaphoreWaiting);
}

bool StageController::startStage(Stage* stage) {
  stage->prepareToStart();
  ThreadSystemObject* thread = ThreadSystemObject::create();
  // The thread is recorded before it is started, so that joinThreads deletes it even when the
  // start fails.
  threads_.push_back(thread);
  if (thread->start(stage)) return true;
  std::string text;
  int number = 0;
  thread->getLastError(text, number);
  StatusMessage message(kMsgThreadCreation, text, 2);
  message.setSystemErrorText(text);
  writeMessage(message);
  return false;
}

// startedCount_ is the index of the first stage not started. With two initial stages it goes from
// 0 to 2; a consumer appended later makes the size 3, and the next event starts index 2 alone. An
// event that finds nothing new does nothing.
bool StageController::startNextStages() {
  bool started = true;
  lock();
  try {
    while (started && startedCount_ < static_cast<int32_t>(m_stagesToStart.size())) {
      Stage* stage = m_stagesToStart[static_cast<size_t>(startedCount_)];
      // Counted before the attempt, so a stage whose start fails is not tried again.
      ++startedCount_;
      started = startStage(stage);
    }
  } catch (...) {
    unlock();
    throw;
  }
  unlock();
  return started;
}

// Waits for every stage thread to end. The caller must not hold the controller mutex, since a
// stage that is finishing needs it to post its last event.
void StageController::joinThreads() {
  for (ThreadSystemObject* thread : threads_) {
    thread->join();  // a failed join is ignored
    delete thread;
  }
  threads_.clear();
}

// The order matters: waiters on buffers, running stages, the scheduler and stages waiting to
// commit are all told to stop before the join, which could otherwise wait forever for a blocked
// thread. Results are reported only after it, when no stage thread is left.
void StageController::abortGraph() {
  for (BufferManager* manager : bufferManagers_) manager->releaseWaiters();
  for (Stage* stage : m_stages) stage->abort();
  if (environment_ != nullptr && environment_->hasIntegratedActivityScheduler()) {
    environment_->getIntegratedActivityScheduler()->abort();
  }
  throwSystemObjectFailure(commitRelease_->broadcast(), *commitRelease_, kMsgSemaphoreSignaling);
  joinThreads();
  if (m_stages.empty()) reportInternalError(kStageControllerSource, 244);
  for (Stage* stage : m_stages) stage->reportResults();
  status_ = STATUS_ABORTED;
}

// The caller repeats the call until it answers true; false means either a timeout or an event that
// did not end the graph.
bool StageController::waitForCompletion(int32_t milliseconds) {
  bool timedOut = false;
  throwSystemObjectFailure(eventSemaphore_->timedWait(milliseconds, timedOut), *eventSemaphore_,
                           kMsgSemaphoreWaiting);
  lock();
  // The queue decides, not timedOut. An event posted just after a timeout is handled at once, and
  // its signal later wakes a call that finds the queue empty.
  if (events_.empty()) {
    unlock();
    return false;
  }
  const int32_t event = events_.front();
  events_.pop_front();
  // Released before the event is handled, because the handlers take the mutex again or join
  // threads that need it.
  unlock();
  switch (event) {
    case EVENT_START_NEXT_STAGES:
      // The abort is queued in front and handled by the next call, not by this one.
      if (!startNextStages()) postEvent(EVENT_ABORT);
      return false;
    case EVENT_STAGE_FINISHED: {
      ++finishedCount_;
      lock();
      // A producer posts its consumer's start before its own finish, and events are taken in
      // order, so the consumer is already counted as started. With one of each, the producer's
      // finish compares 1 with 2 and the loop goes on; the consumer's compares 2 with 2 and ends
      // it.
      const bool all = finishedCount_ == startedCount_;
      unlock();
      if (!all) return false;
      joinThreads();
      // The stages' closing reports (a write stage's counts) are written here, in the thread
      // that drives the graph: a stage thread belongs to no invocation of the engine, whose
      // messages would land in whichever invocation was attached last.
      for (Stage* stage : m_stages) stage->reportResults();
      completed_ = true;
      return true;
    }
    case EVENT_CONSUMING_STAGE_FINISHED:
      ++deferredCommitFinishedCount_;
      // With two deferred targets the first event gives 1 and releases nothing; the second gives 2
      // and wakes both.
      if (deferredCommitFinishedCount_ == static_cast<int32_t>(deferredCommitStages_.size())) {
        throwSystemObjectFailure(commitRelease_->broadcast(), *commitRelease_,
                                 kMsgSemaphoreSignaling);
      }
      return false;
    case EVENT_ABORT:
      abortGraph();
      completed_ = true;
      return true;
    default:
      throwRuntimeExceptionWithStatus("false", kStageControllerSource,
                                      "\"StageController::waitForCompletion_A1\"");
  }
}
