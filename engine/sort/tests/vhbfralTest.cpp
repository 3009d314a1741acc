#include "engine/sort/vhbfral.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// The free-block lists of a machine with 1,043 free blocks of 2 MiB or more outside the DMA zone
// (DMA32: 171 + 2 * 174; Normal: 428 + 2 * 48), and of the same machine after a large sort has
// used them up.
constexpr const char* kRoomy =
    "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1"
    "      3 \n"
    "Node 0, zone    DMA32   4022   4959   4519   3521   3090   2203    896    388    131    171"
    "    174 \n"
    "Node 0, zone   Normal   9019   3653  47451   7566   1594    782    300    141    103    428"
    "     48 \n";
constexpr const char* kSpent =
    "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1"
    "      3 \n"
    "Node 0, zone    DMA32   4022   4959   4519   3521   3090   2203    896    388    131      2"
    "      0 \n"
    "Node 0, zone   Normal   9019   3653  47451   7566   1594    782    300    141    103      5"
    "      1 \n";
// Two nodes, one with a Movable zone, without a closing line end: 40 + 2 * 20 + 2 * 4 = 88 free
// blocks.
constexpr const char* kTwoNodes =
    "Node 0, zone   Normal      1      1      1      1      1      1      1      1      1     40"
    "      0\n"
    "Node 1, zone   Normal      1      1      1      1      1      1      1      1      1      0"
    "     20\n"
    "Node 1, zone  Movable      0      0      0      0      0      0      0      0      0      0"
    "      4";

constexpr const char* kMadvise = "always defer defer+madvise [madvise] never\n";
constexpr const char* kDeferMadvise = "always defer [defer+madvise] madvise never\n";
constexpr const char* kAlways = "[always] defer defer+madvise madvise never\n";
constexpr const char* kDefer = "always [defer] defer+madvise madvise never\n";
constexpr const char* kNever = "always defer defer+madvise madvise [never]\n";

TEST(LargePageRoom, AdvisesWhatTheFreeLargeBlocksCoverWhenFaultsWouldWait) {
  struct Case {
    const char* defrag;
    const char* buddyinfo;
    int64_t bytes;
    int64_t room;
  };
  const Case cases[] = {
      {kMadvise, kRoomy, 1200 * kMiB, 1200 * kMiB},
      {kMadvise, kRoomy, 4000 * kMiB, 1043 * 2 * kMiB},
      {kDeferMadvise, kRoomy, 4000 * kMiB, 1043 * 2 * kMiB},
      {kAlways, kRoomy, 4000 * kMiB, 1043 * 2 * kMiB},
      {kMadvise, kSpent, 30 * kMiB, 9 * 2 * kMiB},
      {kMadvise, kSpent, 36 * kMiB, 18 * kMiB},
      {kMadvise, kSpent, 10 * kMiB, 10 * kMiB},
      {kMadvise, kTwoNodes, 300 * kMiB, 88 * 2 * kMiB},
      {nullptr, kSpent, 30 * kMiB, 9 * 2 * kMiB},
      // Free blocks for less than half the area: memory is broken up, and the area is advised
      // whole so that the kernel compacts it as before.
      {kMadvise, kSpent, 1200 * kMiB, 1200 * kMiB},
      {kMadvise, kSpent, 38 * kMiB, 38 * kMiB},
      {kMadvise, kTwoNodes, 1200 * kMiB, 1200 * kMiB},
      {kMadvise, "", 1200 * kMiB, 1200 * kMiB},
      // Nothing known of the free blocks: no advice.
      {kMadvise, nullptr, 1200 * kMiB, 0},
      // Faults that never wait: the advice costs nothing, whatever is free.
      {kDefer, kSpent, 1200 * kMiB, 1200 * kMiB},
      {kNever, nullptr, 1200 * kMiB, 1200 * kMiB},
      {kMadvise, kRoomy, 0, 0},
      {kDefer, kRoomy, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.defrag ? c.defrag : "(none)") << " bytes " << c.bytes);
    EXPECT_EQ(vh_large_page_room(c.defrag, c.buddyinfo, c.bytes), c.room);
  }
}

// The advice is a hint whatever the machine offers: the memory reads back what was written.
TEST(LargePageRoom, AdvisedMemoryKeepsItsContents) {
  std::vector<unsigned char> area(9 * kMiB + 123);
  for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<unsigned char>(i * 7);
  vh_advise_large_pages(area.data() + 1, static_cast<int64_t>(area.size() - 1));
  for (size_t i = 0; i < area.size(); i += 4093) {
    ASSERT_EQ(area[i], static_cast<unsigned char>(i * 7));
  }
}

}  // namespace
