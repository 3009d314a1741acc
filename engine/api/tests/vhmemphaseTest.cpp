// The storage of a sort phase or merge pass: areas with fall-back sizes, buffer sets, and the
// release of everything a pass recorded at once.
#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmemphase.h"
#include "engine/sort/vhioreq.h"
#include "engine/sort/vhmrgbuf.h"

namespace {

class PhaseAreas : public InvocationTest {};

// A size no machine gives: its allocation fails with message 84 and the next candidate is tried.
constexpr int64_t kImpossible = int64_t{1} << 46;

TEST_F(PhaseAreas, CandidateSizesFallBackAndEverythingIsFreedAtOnce) {
  const int64_t before = vhmem_process_total();
  struct Case {
    const char* what;
    PhaseAreaPlan plan;
    int32_t obtained;
    int64_t dataSize;
  };
  const Case cases[] = {
      {"first size", {2, {65536, 32768, 16384}, 100}, 2, 65536},
      {"first size impossible", {3, {kImpossible, 32768, 16384}, 100}, 3, 32768},
      {"key table impossible drops every candidate", {2, {65536, 32768, 0}, kImpossible / 8}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MergeAllocations a{};
    int64_t bytes = 0;
    EXPECT_EQ(vhmem_alloc_phase_areas(&c.plan, &a, &bytes), c.obtained);
    for (int32_t i = 0; i < c.obtained; ++i) {
      EXPECT_EQ(a.areas[i].dataSize, c.dataSize);
      EXPECT_NE(a.areas[i].keyTable, nullptr);
    }
    EXPECT_EQ(bytes, c.obtained * (c.dataSize + c.plan.keySlots * 8));
    vhfree_phase_areas(&a);
    EXPECT_EQ(a.areas, nullptr);
    EXPECT_EQ(vhmem_process_total(), before);
  }
}

TEST_F(PhaseAreas, BufferSetTakesTheFallbackSizeAndIsFreedWithThePass) {
  const int64_t before = vhmem_process_total();
  MergeAllocations a{};
  int64_t planned = 0;
  int64_t allocated = 0;
  MergeBufferSet* set =
      vh_alloc_merge_buffer_sets(2, 65536, 8192, 1, 100, 3, &a, &planned, &allocated);
  ASSERT_EQ(set->count, 3);
  EXPECT_EQ(set->blocks[0], set->entries[0].block);
  EXPECT_EQ(set->blocks[1], set->entries[1].block);
  EXPECT_EQ(set->entries[2].recordCapacity, 655);
  EXPECT_EQ(set->entries[1].position, set->entries[1].block);
  EXPECT_EQ(allocated, planned);
  // Empty buffers are not ready; a buffer with data is, until its write is in flight.
  EXPECT_EQ(vh_first_ready_buffer(set), nullptr);
  set->entries[1].position += 100;
  EXPECT_EQ(vh_first_ready_buffer(set), &set->entries[1]);
  IoRequest inFlight{};
  set->entries[1].pendingWrite = &inFlight;
  EXPECT_EQ(vh_first_ready_buffer(set), nullptr);
  vhfree_phase_areas(&a);
  EXPECT_EQ(a.largeFreed, 3);
  EXPECT_EQ(a.bufferSet, nullptr);
  EXPECT_EQ(vhmem_process_total(), before);
  // Only the fall-back can be had: the set is still whole.
  set = vh_alloc_merge_buffer_sets(1, kImpossible, 8192, 0, 0, 2, &a, &planned, &allocated);
  EXPECT_EQ(set->count, 2);
  EXPECT_EQ(set->entries[0].size, 8192);
  EXPECT_LT(allocated, planned);
  vhfree_phase_areas(&a);
  EXPECT_EQ(vhmem_process_total(), before);
}

}  // namespace
