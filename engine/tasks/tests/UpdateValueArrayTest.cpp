// The value array handed to an updatable field set: zeroed entries, copies, and ownership by the
// invocation's object collector.
#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/execution/RunContext.h"
#include "engine/tasks/UpdateValueArray.h"

namespace TALVANE_UNITY_ID {

// An invocation with its run context, whose collector owns the arrays.
class UpdateValueArrays : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhpiini();
  }
  void TearDown() override {
    vhpiini_term();
    InvocationTest::TearDown();
  }
};

TEST_F(UpdateValueArrays, EntriesStartEmptyAndACloneCopiesEveryOne) {
  UpdateValueArray* array = updatevaluearray_new(3);
  ASSERT_EQ(array->count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*array)[i].data, nullptr);
    EXPECT_EQ((*array)[i].length, 0);
    EXPECT_EQ((*array)[i].update, 0);
  }
  static const char value[] = "1234";
  (*array)[1] = UpdateValueEntry{value, 4, 1};
  UpdateValueArray* copy = updatevaluearray_clone(array);
  ASSERT_NE(copy, array);
  ASSERT_EQ(copy->count(), 3u);
  EXPECT_EQ((*copy)[1].data, value);
  EXPECT_EQ((*copy)[1].length, 4);
  EXPECT_EQ((*copy)[1].update, 1);
  EXPECT_EQ((*copy)[0].update, 0);
  // The copy is an array of its own.
  (*copy)[2].update = 1;
  EXPECT_EQ((*array)[2].update, 0);
  // Both belong to the run context, which deletes them when it ends (the leak check sees it).
  EXPECT_EQ(updatevaluearray_new(0)->count(), 0u);
}

}  // namespace TALVANE_UNITY_ID
