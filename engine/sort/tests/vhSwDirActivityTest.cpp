// Write activity of sortwork directories and the cut of a file whose write failed for space.
#include "engine/sort/vhSwDirActivity.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/vhswdir.h"

namespace {

class SortworkActivity : public InvocationTest {};

std::vector<std::pair<uint64_t, uint64_t>> runs(const FreeExtent* e) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (; e != nullptr; e = e->next) out.emplace_back(e->firstBlock, e->count);
  return out;
}

TEST_F(SortworkActivity, DirectoriesAreTheSameByTextAndLength) {
  EXPECT_EQ(vh_sw_dir_equal("/tmp/a", 6, "/tmp/a", 6), 1);
  EXPECT_EQ(vh_sw_dir_equal("/tmp/a", 6, "/tmp/ab", 7), 0);
  EXPECT_EQ(vh_sw_dir_equal("/tmp/a", 5, "/tmp/b", 5), 1);  // only the lengths' texts count
  SortworkDirectorySet set{};
  char first[] = "/work/sw";
  char same[] = "/work/sw";  // another copy of the name is the same directory
  DirectoryActivity* a = vh_sw_dir_activity_add(first, &set);
  EXPECT_EQ(vh_sw_dir_activity_add(same, &set), a);
  DirectoryActivity* b = vh_sw_dir_activity_add("/other", &set);
  EXPECT_EQ(set.activity, b);  // new nodes go to the front
  EXPECT_EQ(b->next, a);
}

TEST_F(SortworkActivity, WritesCountAndTheirTimesMakeTheCost) {
  SortworkDirectorySet set{};
  DirectoryActivity* a = vh_sw_dir_activity_add("/a", &set);
  vh_sw_dir_activity_start(a);
  vh_sw_dir_activity_start(a);
  EXPECT_EQ(a->writesInFlight, 2);
  EXPECT_EQ(a->cost, 2147483646.0);  // not measured yet: chosen last
  vh_sw_dir_activity_done(a, &set, 500, 2 * 1048576.0, 42);
  EXPECT_EQ(a->writesInFlight, 1);
  EXPECT_DOUBLE_EQ(a->cost, 250);  // ticks per MiB
  vh_sw_dir_activity_done(a, &set, 999, 1, kSwSizeLimit);  // counted, not measured
  EXPECT_EQ(a->writesInFlight, 0);
  EXPECT_DOUBLE_EQ(a->cost, 250);
  DirectoryActivity* b = vh_sw_dir_activity_add("/b", &set);
  vh_sw_dir_activity_start(a);
  vh_sw_dir_activity_done(a, &set, 0, 0, kSwDeviceFull);  // a full device leaves the list
  EXPECT_EQ(set.activity, b);
  EXPECT_EQ(b->next, nullptr);
}

TEST_F(SortworkActivity, AFailedExtentCutsTheFileThereAndHoldsTheSpaceBehindIt) {
  SortworkDirectorySet set{};
  SortworkFile file{};
  file.highestBlock = 59;
  file.status = 42;
  set.files = &file;
  for (auto [first, count] : std::vector<std::pair<uint64_t, uint64_t>>{{30, 5}, {40, 5}, {50, 10}})
    vhswcat(first, count, &file.freeExtents);
  set.freeBlocks = 20;
  uint64_t held = 0;
  // The write of blocks 45-47 failed: 45-47 and 50-59 are held back, 30-34 and 40-44 stay free.
  EXPECT_DOUBLE_EQ(vh_sw_cut_file(&file, 45, 3, kSwDeviceFull, &set, &held), 10);
  EXPECT_EQ(held, 13u);
  EXPECT_EQ(runs(file.freeExtents), (std::vector<std::pair<uint64_t, uint64_t>>{{30, 5}, {40, 5}}));
  EXPECT_EQ(runs(file.heldBack), (std::vector<std::pair<uint64_t, uint64_t>>{{45, 3}, {50, 10}}));
  EXPECT_EQ(file.highestBlock, 44u);
  EXPECT_EQ(file.status, kSwDeviceFull);
  EXPECT_EQ(set.firstRetired, &file);
  vhsw_reactivate_files(&set);  // the held space comes back
  EXPECT_EQ(runs(file.heldBack).size(), 0u);
}

}  // namespace
