// Passes buffers between a filling thread and an emptying thread: an empty queue and a filled
// queue, each under its own mutex, and counting semaphores of empty buffers, filled buffers and
// any hand-over. The manager owns the buffers. After cancel nothing is handed over any more:
// every waiting and later take answers null at once.
//
// No operation holds a mutex while it waits on a semaphore; cancel takes the empty-queue mutex
// before the filled-queue mutex. A queue never holds more than the manager's buffers, so both
// are rings of that size and a hand-over allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/System/SemaphoreSystemObject.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

template <typename Buffer>
class ThreadsafeBufferManager {
 public:
  // Takes ownership of the buffers; all start in the empty queue.
  explicit ThreadsafeBufferManager(const std::vector<Buffer*>& buffers)
      : empty_(buffers.size()), filled_(buffers.size()), buffers_(buffers) {
    filledSemaphore_ = makeSemaphore();
    emptySemaphore_ = makeSemaphore();
    filledMutex_ = makeMutex();
    emptyMutex_ = makeMutex();
    handOverSemaphore_ = makeSemaphore();
    for (Buffer* buffer : buffers_) {
      empty_.push(buffer);
      SystemCallHelper::assertSucceeded(emptySemaphore_->signal());
    }
  }
  ThreadsafeBufferManager(const ThreadsafeBufferManager&) = delete;
  ThreadsafeBufferManager& operator=(const ThreadsafeBufferManager&) = delete;
  virtual ~ThreadsafeBufferManager() {
    for (Buffer* buffer : buffers_) delete buffer;
    delete filledMutex_;
    delete emptyMutex_;
    delete filledSemaphore_;
    delete emptySemaphore_;
    delete handOverSemaphore_;
  }

  // An empty buffer to fill, waiting while none is free; null after cancel.
  Buffer* takeEmptyBuffer() {
    SystemCallHelper::assertSucceeded(emptySemaphore_->wait());
    Buffer* buffer = nullptr;
    lock(emptyMutex_);
    if (running_) {
      buffer = empty_.pop();
      ++taken_;
    }
    unlock(emptyMutex_);
    return buffer;
  }
  // Hands a filled buffer to the emptying side, after those filled before.
  void putFilledBuffer(Buffer* buffer) {
    lock(filledMutex_);
    filled_.push(buffer);
    if (running_) {
      SystemCallHelper::assertSucceeded(filledSemaphore_->signal());
      SystemCallHelper::assertSucceeded(handOverSemaphore_->signal());
    }
    unlock(filledMutex_);
  }
  // The oldest filled buffer, waiting while there is none; null after cancel.
  Buffer* takeFilledBuffer() {
    SystemCallHelper::assertSucceeded(filledSemaphore_->wait());
    Buffer* buffer = nullptr;
    lock(filledMutex_);
    if (running_) buffer = filled_.pop();
    unlock(filledMutex_);
    return buffer;
  }
  // Gives a buffer back to be filled again.
  void returnEmptyBuffer(Buffer* buffer) {
    lock(emptyMutex_);
    empty_.push(buffer);
    --taken_;
    if (running_) {
      SystemCallHelper::assertSucceeded(emptySemaphore_->signal());
      SystemCallHelper::assertSucceeded(handOverSemaphore_->signal());
    }
    unlock(emptyMutex_);
  }
  // Stops every hand-over: waiting and later takes answer null.
  void cancel() {
    lock(emptyMutex_);
    lock(filledMutex_);
    running_ = false;
    SystemCallHelper::assertSucceeded(emptySemaphore_->broadcast());
    SystemCallHelper::assertSucceeded(filledSemaphore_->broadcast());
    SystemCallHelper::assertSucceeded(handOverSemaphore_->broadcast());
    unlock(filledMutex_);
    unlock(emptyMutex_);
  }
  // Whether a queue holds a buffer at the moment.
  bool hasEmptyBuffer() {
    lock(emptyMutex_);
    const bool any = !empty_.isEmpty();
    unlock(emptyMutex_);
    return any;
  }
  bool hasFilledBuffer() {
    lock(filledMutex_);
    const bool any = !filled_.isEmpty();
    unlock(filledMutex_);
    return any;
  }
  bool isRunning() {
    lock(emptyMutex_);
    const bool running = running_;
    unlock(emptyMutex_);
    return running;
  }
  // Buffers taken empty and not returned.
  int32_t getTakenCount() {
    lock(emptyMutex_);
    const int32_t taken = taken_;
    unlock(emptyMutex_);
    return taken;
  }
  // Waits for any hand-over (at once after cancel); the reading statement waits here when it
  // can neither fetch nor unload.
  void waitForHandOver() { SystemCallHelper::assertSucceeded(handOverSemaphore_->wait()); }

 protected:
  const std::vector<Buffer*>& getBuffers() const { return buffers_; }

 private:
  // A queue of at most the manager's buffers, oldest first.
  class Ring {
   public:
    explicit Ring(size_t capacity) : slots_(capacity == 0 ? 1 : capacity) {}
    void push(Buffer* buffer) {
      slots_[(head_ + count_) % slots_.size()] = buffer;
      ++count_;
    }
    Buffer* pop() {
      Buffer* buffer = slots_[head_];
      head_ = (head_ + 1) % slots_.size();
      --count_;
      return buffer;
    }
    bool isEmpty() const { return count_ == 0; }

   private:
    std::vector<Buffer*> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
  };

  static SemaphoreSystemObject* makeSemaphore() {
    SemaphoreSystemObject* semaphore = SemaphoreSystemObject::create();
    SystemCallHelper::assertSucceeded(semaphore->init("", 0));
    return semaphore;
  }
  static MutexSystemObject* makeMutex() {
    MutexSystemObject* mutex = MutexSystemObject::create(false);
    SystemCallHelper::assertSucceeded(mutex->init());
    return mutex;
  }
  static void lock(MutexSystemObject* mutex) { SystemCallHelper::assertSucceeded(mutex->lock()); }
  static void unlock(MutexSystemObject* mutex) {
    SystemCallHelper::assertSucceeded(mutex->unlock());
  }

  Ring empty_;   // under emptyMutex_
  Ring filled_;  // under filledMutex_
  std::vector<Buffer*> buffers_;  // owned
  SemaphoreSystemObject* filledSemaphore_;
  SemaphoreSystemObject* emptySemaphore_;
  MutexSystemObject* filledMutex_;
  MutexSystemObject* emptyMutex_;
  SemaphoreSystemObject* handOverSemaphore_;
  bool running_ = true;  // under both mutexes to change, either to read
  int32_t taken_ = 0;    // under emptyMutex_
};
