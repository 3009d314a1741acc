// The pointer set of the definition checks: growth keeps the order, a pointer is held once, and
// the limit of 1024 refuses new pointers only.
#include "engine/fields/PointerSet.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"

namespace TALVANE_UNITY_ID {

class PointerSets : public InvocationTest {};

TEST_F(PointerSets, GrowthDoublesTheSlotsAndKeepsTheOrder) {
  std::vector<int> things(33);
  PointerSet set;
  pointerset_init(&set);
  EXPECT_EQ(set.capacity, 32);
  for (int& t : things) EXPECT_EQ(pointerset_add(&t, &set), 0);
  EXPECT_EQ(set.capacity, 64);
  ASSERT_EQ(pointerset_count(&set), 33);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(set.begin[i], &things[static_cast<size_t>(i)]) << i;
  pointerset_pop(&set);
  EXPECT_EQ(pointerset_count(&set), 32);
  pointerset_free(&set);
  EXPECT_EQ(set.begin, nullptr);
  EXPECT_EQ(set.capacity, 0);
}

TEST_F(PointerSets, APointerIsHeldOnceAndFoundAfterAPop) {
  int a = 0, b = 0;
  PointerSet set;  // slots come with the first pointer
  EXPECT_EQ(pointerset_add(&a, &set), 0);
  EXPECT_EQ(pointerset_add(&b, &set), 0);
  EXPECT_EQ(pointerset_add(&a, &set), 1);
  EXPECT_EQ(pointerset_count(&set), 2);
  pointerset_pop(&set);
  EXPECT_EQ(pointerset_add(&b, &set), 0);
  pointerset_pop(&set);
  pointerset_pop(&set);
  pointerset_pop(&set);  // popping an empty set leaves it empty
  EXPECT_EQ(pointerset_count(&set), 0);
}

TEST_F(PointerSets, AFullSetFindsWhatItHoldsAndRaises208ForANewPointer) {
  std::vector<char> things(1025);
  PointerSet set;
  pointerset_init(&set);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(pointerset_add(&things[static_cast<size_t>(i)], &set), 0);
  EXPECT_EQ(set.capacity, 1024);
  int answer = -1;
  EXPECT_EQ(raisedMessageNumber([&] { answer = pointerset_add(&things[1023], &set); }), 0);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(raisedMessageNumber([&] { pointerset_add(&things[1024], &set); }), 208);
  EXPECT_EQ(pointerset_count(&set), 1024);
}

}  // namespace TALVANE_UNITY_ID
