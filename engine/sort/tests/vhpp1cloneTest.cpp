// Clone sets of record-processing objects: each memory load or aggregation slot keeps its own
// copy of an object, made once per set, and the work areas handed out with it; and the output
// record areas of a parallel run.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/definitions/tests/CheckMessages.h"
#include "engine/execution/vhclonemap.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhpp1mem.h"

namespace {

// An object that counts its copies and releases.
struct CountedObject {
  // The clone sets are given only an object's address, so they reach its copy and release routines
  // through this pointer at its start.
  const CloneOperations* operations;
  int32_t value;
  // Copying the struct copies both counter pointers, so the original and its copies count into the
  // same two fixture fields.
  int32_t* clones;
  int32_t* releases;
};

void* cloneCounted(void* object) {
  auto* from = static_cast<CountedObject*>(object);
  ++*from->clones;
  auto* copy = new CountedObject(*from);
  // The shift tells a copy from its original: 7 becomes 1007.
  copy->value = from->value + 1000;
  return copy;
}

void releaseCounted(void* clone) {
  auto* copy = static_cast<CountedObject*>(clone);
  // Counted before the delete, because the counter's address is read from the copy itself.
  ++*copy->releases;
  delete copy;
}

const CloneOperations kCounted{cloneCounted, releaseCounted};

class CloneSets : public CheckMessagesTest {
 protected:
  int32_t clones_ = 0;
  int32_t releases_ = 0;
  CountedObject object_{&kCounted, 7, &clones_, &releases_};
};

TEST_F(CloneSets, EachSetHoldsItsOwnCopyMadeOnce) {
  const unsigned first = vhclonedmemorymap_add_set();
  const unsigned second = vhclonedmemorymap_add_set();
  // Only a lower bound is checked, since other tests in the same process may have added sets
  // already; the second number must still follow directly.
  ASSERT_GE(first, 1u);
  ASSERT_EQ(second, first + 1);

  int32_t* area1 = nullptr;
  int32_t* area2 = nullptr;
  int32_t* again = nullptr;
  void* copy1 = nullptr;
  void* copy2 = nullptr;
  void* copy1Again = nullptr;
  ASSERT_EQ(vh_alloc_for_clone_set(0, 5, &area1, &object_, &copy1, first), 42);
  ASSERT_EQ(vh_alloc_for_clone_set(0, 5, &area2, &object_, &copy2, second), 42);
  // A different size for the same object and set gives another work area but the same copy, so the
  // clone count stays at 2.
  ASSERT_EQ(vh_alloc_for_clone_set(0, 3, &again, &object_, &copy1Again, first), 42);
  EXPECT_EQ(clones_, 2) << "the set that has a copy gives it again";
  EXPECT_NE(copy1, copy2);
  EXPECT_EQ(copy1, copy1Again);
  EXPECT_EQ(static_cast<CountedObject*>(copy1)->value, 1007);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(area1[i], 0) << "work areas come zeroed";

  // The originals are selected again: their set knows no copy of the object.
  EXPECT_EQ(vhclonedmemorymap_get_clone(&object_), nullptr);
  // Lookups answer for the selected set, so the originals must be selected again before the test
  // goes on.
  vhclonedmemorymap_select_set(second);
  EXPECT_EQ(vhclonedmemorymap_get_clone(&object_), copy2);
  EXPECT_TRUE(vhclonedmemorymap_is_clone(copy2));
  EXPECT_FALSE(vhclonedmemorymap_is_clone(copy1)) << "a copy belongs to its own set only";
  vhclonedmemorymap_select_originals();

  // Freeing a work area also releases the set's copy of the object, so copy1 is dangling from here
  // on.
  vh_free_for_clone_set(&area1, &object_, first);
  EXPECT_EQ(area1, nullptr);
  EXPECT_EQ(releases_, 1);
  // The second area of the first set still has to be freed although its copy is gone.
  vh_free_for_clone_set(&again, &object_, first);
  EXPECT_EQ(releases_, 1) << "the set's copy was released already";
  vh_free_for_clone_set(&area2, &object_, second);
  EXPECT_EQ(releases_, 2);
  vhclonedmemorymap_select_set(first);
  EXPECT_EQ(vhclonedmemorymap_get_clone(&object_), nullptr);
  vhclonedmemorymap_select_originals();
}

TEST_F(CloneSets, CopiesOfTheOriginalsSetStayApartFromOtherSets) {
  // A bare int serves as the copy because only its address is compared; it must be forgotten
  // before this local goes out of scope.
  int other = 0;
  vhclonedmemorymap_add_clone(&object_, &other);
  const unsigned set = vhclonedmemorymap_add_set();
  int32_t* area = nullptr;
  void* copy = nullptr;
  ASSERT_EQ(vh_alloc_for_clone_set(0, 1, &area, &object_, &copy, set), 42);
  EXPECT_NE(copy, &other);
  EXPECT_EQ(vhclonedmemorymap_get_clone(&object_), &other);
  vh_free_for_clone_set(&area, &object_, set);
  EXPECT_EQ(vhclonedmemorymap_get_clone(&object_), &other);
  EXPECT_TRUE(vhclonedmemorymap_forget_clone(&other));
}

TEST_F(CloneSets, WorkAreaWithoutAnObjectIsJustTheArea) {
  int32_t* area = nullptr;
  // Starts non-null so that the check below shows the call cleared it.
  void* copy = &area;
  ASSERT_EQ(vh_alloc_for_clone_set(1, 4, &area, nullptr, &copy, 0), 42);
  EXPECT_EQ(copy, nullptr);
  vh_free_for_clone_set(&area, nullptr, 0);
  EXPECT_EQ(clones_, 0);
}

class OutputAreas : public CheckMessagesTest {
 protected:
  void TearDown() override {
    // The limits are not tied to a test object and would otherwise carry over into later tests.
    vhbfral_set_test_limits(0, -1);
    CheckMessagesTest::TearDown();
  }
};

TEST_F(OutputAreas, EveryOutputGetsItsAreaAndHandingOutStartsAtTheFirst) {
  OutputRecordAreas areas{};
  // A non-zero start shows that the allocation resets it.
  areas.next = 2;
  ASSERT_EQ(vh_alloc_output_areas(4096, 3, &areas), 42);
  ASSERT_EQ(areas.count, 3);
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(areas.areas[i], nullptr);
    std::memset(areas.areas[i], i, 4096);  // the whole area is the output's
  }
  EXPECT_EQ(areas.next, 0);
  vh_free_output_areas(&areas);
  EXPECT_EQ(areas.areas, nullptr);
}

TEST_F(OutputAreas, NoSizeMeansNoAreas) {
  OutputRecordAreas areas{};
  // The list is still made, with two null entries, so it has to be freed like any other.
  ASSERT_EQ(vh_alloc_output_areas(0, 2, &areas), 42);
  EXPECT_EQ(areas.areas[0], nullptr);
  EXPECT_EQ(areas.areas[1], nullptr);
  vh_free_output_areas(&areas);
}

TEST_F(OutputAreas, MemoryRunningOutIsAnsweredNotRaised) {
  OutputRecordAreas areas{};
  // Two areas take 8192 bytes; the third would bring the total to 12288, above the limit.
  vhbfral_set_test_limits(0, 10000);  // room for two areas of 4096 bytes
  int status = 0;
  EXPECT_EQ(raisedBy([&] { status = vh_alloc_output_areas(4096, 3, &areas); }), 0);
  EXPECT_EQ(status, 84);
  EXPECT_NE(areas.areas[0], nullptr);
  EXPECT_EQ(areas.areas[2], nullptr);
  vh_free_output_areas(&areas);  // what was made before the failure is freed with the list
  EXPECT_TRUE(messages().empty()) << "the failure issues nothing";
}

}  // namespace
