// A pipe with one slot that hands items from a producer thread to a consumer thread of one
// invocation (the record sets of a side task running in a thread of its own). The producer puts
// an item and waits until the consumer has released it, so only one item is ever in flight and
// the producer may reuse it as soon as its put returns 0.
//
// Result codes: 0 done; 1 the default close code (a close with code 0 stores 1); another
// non-zero code given to a close; 2 misuse (an item still held, or nothing held); 3 timed out.
#pragma once

#include <atomic>
#include <memory>

#include "common/Generic/System/SemaphoreSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"

template <class Item>
class PipedItemOutputInterface {
 public:
  virtual ~PipedItemOutputInterface() = default;
  // Hands the item to the consumer and waits (timeout milliseconds, 0 for none) until it is
  // released: 0 taken, 1 the consumer has stopped, 2 to 4 failures (3 also after a time-out).
  virtual int putItem(int timeout, Item* item) = 0;
  // Closes the producer side with the code (0 is stored as 1); answers 0.
  virtual int close(int code) = 0;
};

template <class Item>
class PipedItemInputInterface {
 public:
  virtual ~PipedItemInputInterface() = default;
  // Waits (timeout milliseconds, 0 for none) for the next item: 0 with the item, the
  // producer's close code once it has closed, 2 while an item is still held, 3 after a time-out.
  virtual int getItem(int timeout, Item** item) = 0;
  // Gives the held item back to the producer: 0, or the producer's close code once it has
  // closed; 2 when nothing is held (after an item was taken).
  virtual int releaseItem() = 0;
  // Closes the consumer side with the code (0 is stored as 1); answers 0.
  virtual int close(int code) = 0;
};

template <class Item>
class PipedItemInterface {
 public:
  virtual ~PipedItemInterface() = default;
  virtual PipedItemInputInterface<Item>* getInputInterface() = 0;
  virtual PipedItemOutputInterface<Item>* getOutputInterface() = 0;
};

// The two sides' close operations share a signature; these bases tell them apart.
template <class Item>
class PipedItemInputSide : public PipedItemInputInterface<Item> {
 public:
  int close(int code) final { return closeInput(code); }

 protected:
  virtual int closeInput(int code) = 0;
};
template <class Item>
class PipedItemOutputSide : public PipedItemOutputInterface<Item> {
 public:
  int close(int code) final { return closeOutput(code); }

 protected:
  virtual int closeOutput(int code) = 0;
};

template <class Item>
class PipedItemImplementation final : public PipedItemInterface<Item>,
                                      public PipedItemInputSide<Item>,
                                      public PipedItemOutputSide<Item> {
 public:
  PipedItemImplementation()
      : available_(SemaphoreSystemObject::create()), released_(SemaphoreSystemObject::create()) {
    if (!available_->init("", 0) || !released_->init("", 0)) fail();
  }
  ~PipedItemImplementation() override {
    available_->destroy();
    released_->destroy();
  }
  PipedItemImplementation(const PipedItemImplementation&) = delete;
  PipedItemImplementation& operator=(const PipedItemImplementation&) = delete;

  PipedItemInputInterface<Item>* getInputInterface() override { return this; }
  PipedItemOutputInterface<Item>* getOutputInterface() override { return this; }

  int putItem(int timeout, Item* item) override {
    if (const int code = consumerCode_; code != 0) return code;
    item_ = item;
    if (!available_->signal()) fail();
    if (!waitOn(*released_, timeout)) return 3;
    return consumerCode_;
  }

  int getItem(int timeout, Item** item) override {
    *item = nullptr;
    nothingTakenYet_ = false;
    if (const int code = producerCode_; code != 0) return holdsNothing_ ? code : 2;
    if (!holdsNothing_) return 2;
    if (!waitOn(*available_, timeout)) return 3;
    holdsNothing_ = false;
    const int result = producerCode_;
    if (result == 0) *item = item_;
    return result;
  }

  int releaseItem() override {
    if (!holdsNothing_) {
      if (const int code = producerCode_; code != 0) return code;
      holdsNothing_ = true;
      if (!released_->signal()) fail();
      return 0;
    }
    return nothingTakenYet_ ? producerCode_.load() : 2;
  }

  int closeInput(int code) override {
    consumerCode_ = code == 0 ? 1 : code;
    if (!released_->signal()) fail();
    return 0;
  }
  int closeOutput(int code) override {
    producerCode_ = code == 0 ? 1 : code;
    if (!available_->signal()) fail();
    return 0;
  }

 private:
  // Waits without a time-out for 0; false when the wait expired.
  static bool waitOn(SemaphoreSystemObject& semaphore, int timeout) {
    if (timeout == 0) {
      if (!semaphore.wait()) fail();
      return true;
    }
    bool timedOut = false;
    if (!semaphore.timedWait(timeout, timedOut)) fail();
    return !timedOut;
  }
  [[noreturn]] static void fail() { reportInternalError(__FILE__, __LINE__); }

  // Written before the matching signal and read after the matching wait (the codes are also
  // read before a put or get waits, hence atomic).
  std::atomic<Item*> item_{nullptr};
  std::atomic<int> producerCode_{0};
  std::atomic<int> consumerCode_{0};
  bool nothingTakenYet_ = true;  // the consumer's own
  bool holdsNothing_ = true;     // the consumer's own
  std::unique_ptr<SemaphoreSystemObject> available_;  // the producer signals, the consumer waits
  std::unique_ptr<SemaphoreSystemObject> released_;   // the consumer signals, the producer waits
};

// The pipe of record sets and its plain entry points, for the engine's C-style code. A pipe is
// registered with the invocation's main object collector (when an invocation is running) until
// it is destroyed.
class VarnholtRecordSet;
using PipedRecordSets = PipedItemImplementation<VarnholtRecordSet>;

PipedRecordSets* piped_item_create();
void piped_item_destroy(PipedRecordSets* pipe);
PipedItemInputInterface<VarnholtRecordSet>* piped_item_get_input(PipedRecordSets* pipe);
PipedItemOutputInterface<VarnholtRecordSet>* piped_item_get_output(PipedRecordSets* pipe);
int piped_item_get(PipedItemInputInterface<VarnholtRecordSet>* input, int timeout,
                   VarnholtRecordSet** item);
int piped_item_release(PipedItemInputInterface<VarnholtRecordSet>* input);
int piped_item_close_input(PipedItemInputInterface<VarnholtRecordSet>* input, int code);
int piped_item_put(PipedItemOutputInterface<VarnholtRecordSet>* output, int timeout,
                   VarnholtRecordSet* item);
int piped_item_close_output(PipedItemOutputInterface<VarnholtRecordSet>* output, int code);
