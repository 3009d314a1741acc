// POSIX implementation of ThreadSystemObject.
#pragma once

#include <pthread.h>

#include "common/Generic/System/ThreadSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

class SemaphoreSystemObject;

class UnixThreadSystemObject : public UnixSystemObject, public ThreadSystemObject {
 public:
  // Makes and initialises the semaphore used for sleeping; a failure stops the process.
  UnixThreadSystemObject();
  // Detaches a thread that was never joined (the runnable must outlive it).
  ~UnixThreadSystemObject() override;

  UnixThreadSystemObject(const UnixThreadSystemObject&) = delete;
  UnixThreadSystemObject& operator=(const UnixThreadSystemObject&) = delete;

  bool start(RunnableInterface* runnable) override;
  bool join() override;
  bool sleep(uint32_t seconds) override;
  uint64_t getCurrentThreadId() override;

 private:
  RunnableInterface* runnable_ = nullptr;  // not owned
  pthread_t thread_{};
  bool started_ = false;                       // from a successful start to a successful join
  SemaphoreSystemObject* sleepSemaphore_;      // owned; nothing signals it
};
