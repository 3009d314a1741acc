// Per-worker copies of a date/time value formatter.
#include <gtest/gtest.h>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "engine/definitions/vhdtvcpy.h"
#include "engine/conversions/vhdtvfmt.h"

namespace {

TEST(DateValueFormatterCopy, EachWorkerGetsItsOwnCopySharingTheDateFormat) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  const int dateFormat = 0;
  DateValueFormatter original{&dateFormat, nullptr, &allocator};
  DateValueFormatter* first = vh_clone_date_value_formatter(&original, &allocator);
  DateValueFormatter* second = vh_clone_date_value_formatter(&original, &allocator);
  ASSERT_NE(first, &original);
  ASSERT_NE(first, second);
  EXPECT_EQ(first->dateFormat, &dateFormat);
  EXPECT_EQ(first->allocator, &allocator);

  // A worker's copy is its own: changing or releasing one leaves the others as they were.
  first->conventions = nullptr;
  first->dateFormat = nullptr;
  EXPECT_EQ(original.dateFormat, &dateFormat);
  vh_free_date_value_formatter(first, &allocator);
  EXPECT_EQ(second->dateFormat, &dateFormat);
  vh_free_date_value_formatter(second, &allocator);
}

}  // namespace
