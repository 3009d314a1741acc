/*
 * Tests the mutex object and the scoped lock object built on it. The lock object works on a mutex
 * it is given, remembers whether it holds it, and releases it in its destructor only in that case.
 * Whether the mutex is really held is judged from a second thread by lockableFromElsewhere.
 */
#include "common/Generic/System/MutexSystemObject.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/Generic/System/MutexLockSystemObject.h"
#include "common/Generic/System/UnixMutexSystemObject.h"

namespace {

// Whether another thread could take the mutex right now.
bool lockableFromElsewhere(UnixMutexSystemObject& mutex) {
  bool free = false;
  // The probe needs a thread of its own: on a recursive mutex a try by the holder would succeed
  // and prove nothing. A successful try is undone at once, and join comes before the result is
  // read.
  std::thread probe([&] {
    free = pthread_mutex_trylock(mutex.getHandle()) == 0;
    if (free) pthread_mutex_unlock(mutex.getHandle());
  });
  probe.join();
  return free;
}

TEST(MutexSystemObjectTest, ExcludesConcurrentHolders) {
  MutexSystemObject* mutex = MutexSystemObject::create(true);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        // The lock object lives for one pass, so its destructor frees the mutex before the next
        // one.
        MutexLockSystemObject lock(mutex, false);
        ASSERT_TRUE(lock.lock());
        // Reading and writing in separate steps lets an update get lost if two threads are ever
        // inside together. Four threads of 20000 passes must give exactly 80000.
        long seen = counter;
        counter = seen + 1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  delete mutex;
}

TEST(MutexSystemObjectTest, DestroyClearsTheInitialisedState) {
  UnixMutexSystemObject mutex;
  ASSERT_TRUE(mutex.init());
  EXPECT_TRUE(mutex.lock());
  EXPECT_FALSE(lockableFromElsewhere(mutex));
  EXPECT_TRUE(mutex.unlock());
  EXPECT_TRUE(mutex.destroy());
  // Initialised again, it works again; the destructor destroys it once more.
  ASSERT_TRUE(mutex.init());
  EXPECT_TRUE(lockableFromElsewhere(mutex));
}

TEST(MutexLockSystemObjectTest, NullMutexStops) {
  EXPECT_DEATH(MutexLockSystemObject(nullptr, false), "\\(47 in MutexLockSystemObject\\)");
}

TEST(MutexLockSystemObjectTest, UnlocksInItsDestructorOnlyWhenHeld) {
  UnixMutexSystemObject mutex;
  ASSERT_TRUE(mutex.init());
  {
    MutexLockSystemObject lock(&mutex, false);
    ASSERT_TRUE(lock.lock());
    EXPECT_FALSE(lockableFromElsewhere(mutex));
  }
  EXPECT_TRUE(lockableFromElsewhere(mutex));

  {
    MutexLockSystemObject lock(&mutex, false);
    ASSERT_TRUE(lock.lock());
    ASSERT_TRUE(lock.unlock());
    // Taken again directly: the lock object no longer holds it and must leave it locked.
    ASSERT_TRUE(mutex.lock());
  }
  EXPECT_FALSE(lockableFromElsewhere(mutex));
  ASSERT_TRUE(mutex.unlock());

  {
    // A lock never locked does not unlock.
    ASSERT_TRUE(mutex.lock());
    MutexLockSystemObject lock(&mutex, false);
  }
  EXPECT_FALSE(lockableFromElsewhere(mutex));
  ASSERT_TRUE(mutex.unlock());
}

TEST(MutexLockSystemObjectTest, ReportsTheMutexsLastError) {
  UnixMutexSystemObject mutex;
  // The error is recorded on the mutex but asked of the lock object, which passes the question on.
  mutex.setLastError("from the mutex", 99);
  MutexLockSystemObject lock(&mutex, false);
  std::string text;
  int number = 0;
  EXPECT_EQ(lock.getLastError(text, number), 99);
  EXPECT_EQ(text, "from the mutex");
}

}  // namespace
