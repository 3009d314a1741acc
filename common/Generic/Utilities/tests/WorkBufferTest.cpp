#include "common/Generic/Utilities/WorkBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(WorkBufferTest, GrowsUpToTheMaximumKeepingContentsOnRequest) {
  unsigned char initial[4] = {'a', 'b', 'c', 'd'};
  WorkBuffer buffer(initial, 4, 16);
  EXPECT_FALSE(buffer.resize(17, true));
  EXPECT_EQ(buffer.getData(), initial);  // unchanged
  EXPECT_EQ(buffer.getSize(), 4u);

  ASSERT_TRUE(buffer.resize(8, true));
  EXPECT_NE(buffer.getData(), initial);  // the caller's memory is never freed by the buffer
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.getData()), 4), "abcd");
  memcpy(buffer.getData() + 4, "efgh", 4);

  ASSERT_TRUE(buffer.resize(16, true));  // frees its own earlier allocation
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.getData()), 8), "abcdefgh");
  ASSERT_TRUE(buffer.resize(2, false));  // shrinking without keeping is allowed
  EXPECT_EQ(buffer.getSize(), 2u);
}

TEST(WorkBufferTest, ShrinkingWhileKeepingContentsStops) {
  unsigned char initial[4] = {};
  WorkBuffer buffer(initial, 4, 16);
  EXPECT_DEATH(buffer.resize(3, true), "in WorkBuffer\\)");
}

}  // namespace
