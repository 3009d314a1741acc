// The shared-memory pool: no segment is ever attached, so the pool answers every request empty
// and small fragments come from the general area.
#include "engine/api/vhshm.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/api/tests/InvocationFixture.h"

namespace {

class SharedMemoryPool : public InvocationTest {};

TEST_F(SharedMemoryPool, AnEmptyPoolAnswersEveryRequestWithNothing) {
  std::int64_t size = -1, free = -1;
  vhshm_totals(&size, &free);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(free, 0);
  std::int64_t available = -1;
  vhshm_pool_create(100 << 20, &available);
  EXPECT_EQ(available, 0);
  vhshm_pool_create(100 << 20, &available);  // once per invocation
  EXPECT_EQ(available, 0);
  EXPECT_EQ(vhshm_alloc_aligned(4096), nullptr);
  std::int64_t got = -1;
  EXPECT_EQ(vhshm_alloc_capped(4096, &got), nullptr);
  EXPECT_EQ(got, 0);
  vhshm_snapshot_free();
  EXPECT_EQ(vhshm_reserve_fragment(8), 0);
  vhshm_release_all();
  vhshm_totals(&size, &free);
  EXPECT_EQ(size, 0);
}

TEST_F(SharedMemoryPool, SmallFragmentsComeFromTheGeneralArea) {
  void* fragment = vhgtshmf(100);
  ASSERT_NE(fragment, nullptr);
  std::memset(fragment, 0xAB, 100);
  vhfrshmf(&fragment);
  EXPECT_EQ(fragment, nullptr);
}

}  // namespace
