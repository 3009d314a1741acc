// The hand-over of buffers between a filling and an emptying thread, and its cancellation.
#include <chrono>
#include <thread>

#include "common/DatabaseIo/BindBufferManager.h"
#include "common/DatabaseIo/ThreadsafeBufferManager.h"

namespace TALVANE_UNITY_ID {

struct Slot {
  uint64_t sequence = 0;
};

std::vector<Slot*> slots(int count) {
  std::vector<Slot*> list;
  for (int i = 0; i < count; ++i) list.push_back(new Slot());
  return list;
}

TEST(ThreadsafeBufferManager, HandsBuffersOverInOrderBetweenTwoThreads) {
  constexpr uint64_t kBuffers = 100000;
  ThreadsafeBufferManager<Slot> manager(slots(3));
  std::thread filler([&] {
    for (uint64_t n = 1; n <= kBuffers; ++n) {
      Slot* slot = manager.takeEmptyBuffer();
      ASSERT_NE(slot, nullptr);
      slot->sequence = n;
      manager.putFilledBuffer(slot);
    }
  });
  uint64_t expected = 1;
  std::vector<Slot*> seen;
  for (uint64_t n = 1; n <= kBuffers; ++n) {
    Slot* slot = manager.takeFilledBuffer();
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->sequence, expected) << "out of order or twice";
    ++expected;
    if (seen.size() < 3 && std::find(seen.begin(), seen.end(), slot) == seen.end()) {
      seen.push_back(slot);
    }
    manager.returnEmptyBuffer(slot);
  }
  filler.join();
  EXPECT_EQ(seen.size(), 3u);  // all three buffers took part
  EXPECT_EQ(manager.getTakenCount(), 0);
  EXPECT_TRUE(manager.hasEmptyBuffer());
  EXPECT_FALSE(manager.hasFilledBuffer());
}

TEST(ThreadsafeBufferManager, CancelReleasesWaitersAndEveryLaterTake) {
  ThreadsafeBufferManager<Slot> manager(slots(1));
  Slot* only = manager.takeEmptyBuffer();
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(manager.getTakenCount(), 1);
  std::atomic<int> returned{0};
  Slot* emptyTaken = only;
  Slot* filledTaken = only;
  std::thread emptyWaiter([&] {
    emptyTaken = manager.takeEmptyBuffer();  // none is free: waits
    ++returned;
  });
  std::thread filledWaiter([&] {
    filledTaken = manager.takeFilledBuffer();  // none is filled: waits
    ++returned;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(returned.load(), 0);
  manager.cancel();
  emptyWaiter.join();
  filledWaiter.join();
  EXPECT_EQ(emptyTaken, nullptr);
  EXPECT_EQ(filledTaken, nullptr);
  EXPECT_FALSE(manager.isRunning());
  // Later calls answer at once; a buffer put or returned is kept but handed to nobody.
  manager.putFilledBuffer(only);
  EXPECT_EQ(manager.takeFilledBuffer(), nullptr);
  EXPECT_EQ(manager.takeEmptyBuffer(), nullptr);
  manager.waitForHandOver();
}

TEST(ThreadsafeBufferManager, PeeksAtTheQueues) {
  ThreadsafeBufferManager<Slot> manager(slots(2));
  EXPECT_TRUE(manager.hasEmptyBuffer());
  EXPECT_FALSE(manager.hasFilledBuffer());
  Slot* a = manager.takeEmptyBuffer();
  Slot* b = manager.takeEmptyBuffer();
  EXPECT_FALSE(manager.hasEmptyBuffer());
  manager.putFilledBuffer(b);
  manager.putFilledBuffer(a);
  EXPECT_TRUE(manager.hasFilledBuffer());
  EXPECT_EQ(manager.takeFilledBuffer(), b);
  EXPECT_EQ(manager.takeFilledBuffer(), a);
  // A buffer taken and not filled goes back unfilled.
  manager.returnEmptyBuffer(a);
  manager.returnEmptyBuffer(b);
  EXPECT_EQ(manager.getTakenCount(), 0);
  EXPECT_EQ(manager.takeEmptyBuffer(), a);
}

TEST(ThreadsafeBufferManager, TakesAFreeBufferWithoutWaitingOnlyWhenOneIsFree) {
  ThreadsafeBufferManager<Slot> manager(slots(1));
  Slot* taken = nullptr;
  ASSERT_TRUE(manager.tryGetFreeBuffer(taken));
  ASSERT_NE(taken, nullptr);
  Slot* none = taken;
  EXPECT_FALSE(manager.tryGetFreeBuffer(none));
  EXPECT_EQ(none, nullptr);
  // The buffer given back is taken once: by the try, and then no waiting take passes.
  manager.putFreeBuffer(taken);
  Slot* again = nullptr;
  ASSERT_TRUE(manager.tryGetFreeBuffer(again));
  EXPECT_EQ(again, taken);
  EXPECT_FALSE(manager.tryGetFreeBuffer(none));
  EXPECT_EQ(manager.getTakenCount(), 1);
  // After a cancel a try answers at once, without a buffer.
  manager.releaseWaiters();
  EXPECT_TRUE(manager.tryGetFreeBuffer(none));
  EXPECT_EQ(none, nullptr);
}

TEST(ThreadsafeBufferManager, TakesThePreferredFreeBufferFirstAndTheOthersInTheirOrder) {
  // Four buffers given back in the order b, d, a, c: the preferred one is taken while free
  // (wherever it is queued, the rest keeping their order), else the oldest; null prefers none.
  std::vector<Slot*> list = slots(4);
  ThreadsafeBufferManager<Slot> manager(list);
  for (int i = 0; i < 4; ++i) manager.takeEmptyBuffer();
  for (int i : {1, 3, 0, 2}) manager.putFreeBuffer(list[i]);
  EXPECT_EQ(manager.takeEmptyBufferPreferring(list[0]), list[0]);
  EXPECT_EQ(manager.takeEmptyBufferPreferring(list[0]), list[1]);
  EXPECT_EQ(manager.takeEmptyBufferPreferring(nullptr), list[3]);
  manager.putFreeBuffer(list[1]);
  EXPECT_EQ(manager.takeEmptyBufferPreferring(list[1]), list[1]);
  EXPECT_EQ(manager.takeEmptyBufferPreferring(list[1]), list[2]);
  EXPECT_EQ(manager.getTakenCount(), 4);
  // After a cancel it answers null at once, as every take does.
  manager.releaseWaiters();
  EXPECT_EQ(manager.takeEmptyBufferPreferring(list[0]), nullptr);
}

class CountedBuffer : public FixedLengthColumnBindBuffer {
 public:
  explicit CountedBuffer(int* deleted) : deleted_(deleted) {}
  ~CountedBuffer() override { ++*deleted_; }
  void allocate(DatabaseConnection*, const BindFieldList*, int32_t) override {}
  bool getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) override { return false; }
  BindBufferValueReader* createReader() override { return nullptr; }
  BindBufferValueWriter* createWriter() override { return nullptr; }
  bool sharesLengthsWithIndicators() const override { return false; }

 private:
  int* deleted_;
};

TEST(BindBufferManager, OwnsItsBindBuffers) {
  int deleted = 0;
  {
    std::vector<BindBuffer*> buffers = {new CountedBuffer(&deleted), new CountedBuffer(&deleted)};
    BindBufferManager manager(buffers);
    EXPECT_EQ(manager.getFirstBindBuffer(), buffers[0]);
    EXPECT_EQ(manager.takeEmptyBuffer(), buffers[0]);
  }
  EXPECT_EQ(deleted, 2);
}

}  // namespace TALVANE_UNITY_ID
