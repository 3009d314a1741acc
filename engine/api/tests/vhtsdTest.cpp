/*
 * Checks the keys that give each thread its current and its own record, and how such records are
 * made and freed. Keys must be created before a record can be set, and deleting them forgets what
 * was set; 42 is the status expected of a call that worked.
 */
#include "engine/api/vhtsd.h"

#include "engine/api/vhinvoc.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ThreadKeys, RecordsArePerThreadAndVanishWithTheKeys) {
  EXPECT_EQ(vhtsd_current(), nullptr);
  EXPECT_EQ(vhtsd_set_current(nullptr), 184);  // no keys yet
  ASSERT_EQ(vhtsd_create_keys(), 42);
  ASSERT_EQ(vhtsd_create_keys(), 42);  // created once
  ThreadRecord mine{3, nullptr};
  ASSERT_EQ(vhtsd_set_current(&mine), 42);
  EXPECT_EQ(vhtsd_current(), &mine);
  EXPECT_EQ(vhtsd_own(), nullptr);

  // Starts out non-null so that the null found later proves the other thread saw no current
  // record, even though this thread had set one.
  ThreadRecord* seenByOther = &mine;
  ThreadRecord* ownOfOther = nullptr;
  std::thread other([&] {
    seenByOther = vhtsd_current();
    ThreadRecord* own = vhthread_record_new(3);
    vhtsd_set_own(own);
    ownOfOther = vhtsd_own();
    vhthread_record_free(&own);
    EXPECT_EQ(own, nullptr);
  });
  other.join();
  EXPECT_EQ(seenByOther, nullptr);
  EXPECT_NE(ownOfOther, nullptr);
  EXPECT_EQ(vhtsd_own(), nullptr);

  ASSERT_EQ(vhtsd_delete_keys(), 42);
  EXPECT_EQ(vhtsd_current(), nullptr);
  // New keys start empty: the record set under the old ones does not come back.
  ASSERT_EQ(vhtsd_create_keys(), 42);
  EXPECT_EQ(vhtsd_current(), nullptr);
  vhtsd_delete_keys();
}

TEST(ThreadRecords, NewRecordHasTheHandleAndAZeroedBlock) {
  ThreadRecord* record = vhthread_record_new(17);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->handle, 17);
  ASSERT_NE(record->block, nullptr);
  EXPECT_EQ(record->block->frames, nullptr);
  EXPECT_EQ(record->block->pending, nullptr);
  EXPECT_EQ(record->block->clonedMemoryMap, nullptr);
  vhthread_record_free(&record);
  EXPECT_EQ(record, nullptr);
}

}  // namespace
