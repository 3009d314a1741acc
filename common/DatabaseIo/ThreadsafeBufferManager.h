// Passes buffers between a filling thread and an emptying thread: a free queue and a filled
// queue, each under its own mutex, and counting semaphores of free buffers, filled buffers and
// any hand-over. The manager owns the buffers. After releaseWaiters (cancel) nothing is handed
// over any more: every waiting and later take answers null at once, and a buffer put is queued
// silently. The stages name the hand-overs by the queues, the database statements by what they
// do with a bind buffer; both names serve.
//
// No operation holds a mutex while it waits on a semaphore or posts one; releaseWaiters takes the
// free-queue mutex before the filled-queue mutex. A queue never holds more than the manager's
// buffers, so both are rings of that size and a hand-over allocates nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

// A counting semaphore that can be released for good: post adds one and wakes one waiter,
// wait takes one (waiting while there is none), tryWait takes one only when there is one,
// releaseAll lets every present and later wait pass at once, reset returns an unreleased
// semaphore to 0.
class HandOverSemaphore {
 public:
  void post() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++count_;
    }
    ready_.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return released_ || count_ > 0; });
    if (!released_) --count_;
  }
  // Whether a wait would pass at once; then it has passed.
  bool tryWait() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (released_) return true;
    if (count_ == 0) return false;
    --count_;
    return true;
  }
  void releaseAll() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      released_ = true;
    }
    ready_.notify_all();
  }
  // An internal error after releaseAll.
  void reset() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (released_) {
      reportInternalError("HalvornEngine/implementation/DatabaseIo/ThreadsafeBufferManager", 90);
    }
    count_ = 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  uint64_t count_ = 0;
  bool released_ = false;
};

template <typename Buffer>
class ThreadsafeBufferManager {
 public:
  // Takes ownership of the buffers; all start in the empty queue.
  explicit ThreadsafeBufferManager(const std::vector<Buffer*>& buffers)
      : empty_(buffers.size()), filled_(buffers.size()), buffers_(buffers) {
    filledMutex_ = makeMutex();
    emptyMutex_ = makeMutex();
    for (Buffer* buffer : buffers_) {
      empty_.push(buffer);
      emptySemaphore_.post();
    }
  }
  ThreadsafeBufferManager(const ThreadsafeBufferManager&) = delete;
  ThreadsafeBufferManager& operator=(const ThreadsafeBufferManager&) = delete;
  virtual ~ThreadsafeBufferManager() {
    for (Buffer* buffer : buffers_) delete buffer;
    delete filledMutex_;
    delete emptyMutex_;
  }

  // A free buffer to fill, waiting while none is free; null after releaseWaiters.
  Buffer* getFreeBuffer() {
    emptySemaphore_.wait();
    Buffer* buffer = nullptr;
    lock(emptyMutex_);
    if (running_) {
      buffer = empty_.pop();
      ++taken_;
    }
    unlock(emptyMutex_);
    return buffer;
  }
  // getFreeBuffer, but preferred when it is among the free buffers (the one a thread filled
  // last, whose bytes its processor still holds), else the oldest free one.
  Buffer* getFreeBufferPreferring(Buffer* preferred) {
    emptySemaphore_.wait();
    Buffer* buffer = nullptr;
    lock(emptyMutex_);
    if (running_) {
      buffer = empty_.popPreferring(preferred);
      ++taken_;
    }
    unlock(emptyMutex_);
    return buffer;
  }
  // A free buffer to fill only when one is free at once: false when none is; true with the
  // buffer, or with null after releaseWaiters.
  bool tryGetFreeBuffer(Buffer*& buffer) {
    buffer = nullptr;
    if (!emptySemaphore_.tryWait()) return false;
    lock(emptyMutex_);
    if (running_) {
      buffer = empty_.pop();
      ++taken_;
    }
    unlock(emptyMutex_);
    return true;
  }
  // Hands a filled buffer to the emptying side, after those filled before.
  virtual void putFilledBuffer(Buffer* buffer) {
    lock(filledMutex_);
    filled_.push(buffer);
    const bool running = running_;
    unlock(filledMutex_);
    if (running) announce(filledSemaphore_);
  }
  // The oldest filled buffer, waiting while there is none; null after releaseWaiters.
  Buffer* getFilledBuffer() {
    filledSemaphore_.wait();
    Buffer* buffer = nullptr;
    lock(filledMutex_);
    if (running_) buffer = filled_.pop();
    unlock(filledMutex_);
    return buffer;
  }
  // Gives a buffer back to be filled again.
  void putFreeBuffer(Buffer* buffer) {
    lock(emptyMutex_);
    empty_.push(buffer);
    --taken_;
    const bool running = running_;
    unlock(emptyMutex_);
    if (running) announce(emptySemaphore_);
  }
  // Stops every hand-over: waiting and later takes answer null.
  void releaseWaiters() {
    lock(emptyMutex_);
    lock(filledMutex_);
    running_ = false;
    emptySemaphore_.releaseAll();
    filledSemaphore_.releaseAll();
    handOverSemaphore_.releaseAll();
    unlock(filledMutex_);
    unlock(emptyMutex_);
  }
  // The database statements name the same hand-overs by what they do with a bind buffer.
  Buffer* takeEmptyBuffer() { return getFreeBuffer(); }
  Buffer* takeEmptyBufferPreferring(Buffer* preferred) {
    return getFreeBufferPreferring(preferred);
  }
  Buffer* takeFilledBuffer() { return getFilledBuffer(); }
  void returnEmptyBuffer(Buffer* buffer) { putFreeBuffer(buffer); }
  void cancel() { releaseWaiters(); }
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
  // Waits for any hand-over (at once after releaseWaiters); the reading statement waits here
  // when it can neither fetch nor unload.
  void waitForHandOver() { handOverSemaphore_.wait(); }
  // While the manager runs and both queues are empty, forgets the hand-overs counted so far
  // (under both mutexes) and answers true; the reading statement then waits for the next one.
  bool resetHandOversWhenIdle() {
    lock(emptyMutex_);
    lock(filledMutex_);
    const bool idle = running_ && empty_.isEmpty() && filled_.isEmpty();
    if (idle) handOverSemaphore_.reset();
    unlock(filledMutex_);
    unlock(emptyMutex_);
    return idle;
  }

 protected:
  const std::vector<Buffer*>& getBuffers() const { return buffers_; }
  // Whether the manager is active, read under the free-queue mutex and then the filled-queue
  // mutex, as a check that must not race with releaseWaiters.
  bool isActiveUnderBothLocks() {
    lock(emptyMutex_);
    lock(filledMutex_);
    const bool running = running_;
    unlock(filledMutex_);
    unlock(emptyMutex_);
    return running;
  }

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
    // pop, but preferred first when it is queued (the others keep their order).
    Buffer* popPreferring(Buffer* preferred) {
      for (size_t i = 1; i < count_; ++i) {
        if (slots_[(head_ + i) % slots_.size()] != preferred) continue;
        for (; i > 0; --i) {
          std::swap(slots_[(head_ + i) % slots_.size()], slots_[(head_ + i - 1) % slots_.size()]);
        }
        break;
      }
      return pop();
    }
    bool isEmpty() const { return count_ == 0; }

   private:
    std::vector<Buffer*> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
  };

  // Posts the queue's semaphore and the hand-over semaphore. This happens after the queue's
  // mutex is released, so that the woken taker does not wait for it; a post that follows a
  // releaseWaiters meets released semaphores and changes nothing.
  void announce(HandOverSemaphore& queueSemaphore) {
    queueSemaphore.post();
    handOverSemaphore_.post();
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
  HandOverSemaphore filledSemaphore_;
  HandOverSemaphore emptySemaphore_;
  MutexSystemObject* filledMutex_;
  MutexSystemObject* emptyMutex_;
  HandOverSemaphore handOverSemaphore_;
  bool running_ = true;  // under both mutexes to change, either to read
  int32_t taken_ = 0;    // under emptyMutex_
};
