// The storage of a sort phase or merge pass: areas with fall-back sizes, buffer sets, and the
// release of everything a pass recorded at once.
#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhmemphase.h"
#include "engine/sort/vhioreq.h"
#include "engine/sort/vhmrgbuf.h"
#include "engine/sort/vhmrgloop.h"

namespace {

// Checks that phase and merge storage comes at the first size that can be had, that the byte
// counts agree with it, and that one release gives all of it back. Each test reads the process
// total before it allocates, lets the allocators record what they obtain in a MergeAllocations,
// and after vhfree_phase_areas expects that same total again. Requests of 2^46 bytes force the
// fall-backs.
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
  // A plan gives the number of areas, the candidate sizes in order and the key slots of each area.
  // In the last row kImpossible / 8 slots of 8 bytes make a table of 2^46 bytes, so no data size
  // is taken.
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
    // Data and key table both count: the first row gives 2 * (65536 + 100 * 8) = 132672 bytes, the
    // second 3 * (32768 + 800) = 100704, the last 0.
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
  // 65536 / 100 gives 655 whole records; the 36 bytes left over hold no further one.
  EXPECT_EQ(set->entries[2].recordCapacity, 655);
  EXPECT_EQ(set->entries[1].position, set->entries[1].block);
  EXPECT_EQ(allocated, planned);
  // Empty buffers are not ready; a buffer with data is, until its write is in flight.
  EXPECT_EQ(vh_first_ready_buffer(set), nullptr);
  set->entries[1].position += 100;
  EXPECT_EQ(vh_first_ready_buffer(set), &set->entries[1]);
  // The request is never started: a non-null pendingWrite alone makes the buffer not ready. The
  // entry still points to it when the set is released, so it has to live that long.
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
  // The plan counts the size asked for first, while the buffers came at 8192 bytes each.
  EXPECT_LT(allocated, planned);
  vhfree_phase_areas(&a);
  EXPECT_EQ(vhmem_process_total(), before);
}

TEST_F(PhaseAreas, ReadBuffersTakeTheFirstSizeThatCanBeHadEachWithItsTable) {
  const int64_t before = vhmem_process_total();
  struct Case {
    const char* what;
    int64_t sizes[3];
    int32_t obtained;
    int64_t dataSize;
  };
  // A size of 0 is no candidate: the third row passes over it, and in the last it yields no
  // buffer.
  const Case cases[] = {
      {"the plan's size", {65536, 32768, 16384}, 3, 65536},
      {"half of it", {kImpossible, 32768, 16384}, 3, 32768},
      {"the least, the middle size skipped", {kImpossible, 0, 16384}, 3, 16384},
      {"none", {kImpossible, kImpossible, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MergeAllocations a{};
    int64_t planned = 0;
    int64_t allocated = 0;
    EXPECT_EQ(vh_alloc_merge_read_buffers(3, c.sizes, 100, &a, &planned, &allocated), c.obtained);
    // The planned figure keeps the first size even when a smaller one is taken. For 65536 it is 3
    // * (65536 + 656 * 8) = 212352.
    EXPECT_EQ(planned, 3 * (c.sizes[0] + (c.sizes[0] / 100 + 1) * 8));
    // The table shrinks with the buffer: 32768 / 100 + 1 = 328 slots, so the second row allocates
    // 3 * (32768 + 2624) = 106176 bytes.
    EXPECT_EQ(allocated, c.obtained * (c.dataSize + (c.dataSize / 100 + 1) * 8));
    for (int32_t i = 0; i < c.obtained; ++i) {
      EXPECT_EQ(a.areas[i].dataSize, c.dataSize);
      EXPECT_EQ(a.areas[i].keySlots, c.dataSize / 100 + 1) << "the table fits the buffer it came with";
    }
    vhfree_phase_areas(&a);
    EXPECT_EQ(vhmem_process_total(), before);
  }
}

TEST_F(PhaseAreas, OutputAreasAndTheOutputWorkAreaAreShortOrWholeAndFreedWithThePass) {
  const int64_t before = vhmem_process_total();
  MergeAllocations a{};
  MergeOutputAreas areas{};
  int64_t planned = 0;
  int64_t allocated = 0;
  ASSERT_EQ(vh_alloc_merge_output_areas(65536, 2, 1000, &a, &areas, &planned, &allocated), 42);
  EXPECT_EQ(allocated, planned);
  ASSERT_NE(areas.blocks[1], nullptr);
  EXPECT_EQ(areas.blocks[1]->capacity, 1000);
  EXPECT_EQ(areas.blocks[0]->count, 0);
  areas.blocks[0]->records[999] = nullptr;  // the whole table is there
  OutputWorkArea work{16, 4096, nullptr, nullptr};
  ASSERT_EQ(vh_alloc_output_work_area(&work, &a, &planned, &allocated), 42);
  // Each call sets the counts anew: 4096 + 128 = 4224 bytes, without the output areas obtained
  // just before.
  EXPECT_EQ(planned, 4096 + 16 * 8);
  EXPECT_EQ(allocated, planned);
  work.table[15] = work.data + 4095;
  // The release gets only the record, so pointers held in areas and work are not to be used after
  // it.
  vhfree_phase_areas(&a);
  EXPECT_EQ(vhmem_process_total(), before);
  // What cannot be had is a shortfall, not a failure; nothing of a short work area is kept.
  ASSERT_EQ(vh_alloc_merge_output_areas(kImpossible, 1, 1000, &a, &areas, &planned, &allocated), 84);
  EXPECT_LT(allocated, planned);
  EXPECT_EQ(areas.buffer, nullptr);
  OutputWorkArea large{1, kImpossible, nullptr, nullptr};
  EXPECT_EQ(vh_alloc_output_work_area(&large, &a, &planned, &allocated), 84);
  EXPECT_EQ(allocated, 0);
  EXPECT_EQ(large.table, nullptr);
  vhfree_phase_areas(&a);
  EXPECT_EQ(vhmem_process_total(), before);
}

}  // namespace
