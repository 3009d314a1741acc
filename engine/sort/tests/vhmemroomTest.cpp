// The process memory facts the plans start from: what the process holds before a plan counts
// against a task's limit, up to half of it, and not at all when the process holds the whole
// limit already.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhmemroom.h"

namespace TALVANE_UNITY_ID {

class MemoryRoom : public InvocationTest {};

TEST_F(MemoryRoom, HeldBeforePlanIsTheResidentSizeUpToHalfTheMemory) {
  const int64_t resident = vhmem_resident_now();
  ASSERT_GT(resident, 0) << "the resident size can be read";
  struct Case {
    const char* what;
    int64_t memory;
    int64_t least;  // the answer lies in [least, most]
    int64_t most;
  };
  const Case cases[] = {
      {"no limit", 0, 0, 0},
      {"a limit the process holds already", 4096, 0, 0},
      {"a limit just above what the process holds: half of it", resident + resident / 8,
       resident / 2, (resident + resident / 8) / 2},
      {"a limit far above: what the process holds", int64_t{1} << 50, resident / 2,
       2 * resident},
  };
  for (const Case& c : cases) {
    const int64_t held = vhmem_held_before_plan(c.memory);
    EXPECT_GE(held, c.least) << c.what;
    EXPECT_LE(held, c.most) << c.what;
  }
  EXPECT_GE(vhmem_peak_rss(), resident) << "reading the size keeps the peak figure";
}

}  // namespace TALVANE_UNITY_ID
