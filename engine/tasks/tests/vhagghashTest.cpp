// The sizing of an aggregation path's hash table: an odd prime count of bucket heads taking
// about 4 % of its bytes, the rest its entry area.
#include "engine/tasks/vhagghash.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace TALVANE_UNITY_ID {

TEST(AggregationHashSizing, NextOddPrimeSkipsOddComposites) {
  struct Case {
    double from;
    double prime;
  };
  const Case cases[] = {{1, 1}, {2, 3}, {3, 3}, {8, 11}, {9, 11}, {24, 29}, {25, 29},
                        {121, 127}, {262144, 262147}, {262147.9, 262147}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(vh_next_odd_prime(c.from), c.prime);
  }
}

TEST(AggregationHashSizing, BucketsTakeAboutFourPercent) {
  // Half of 100 MiB granted with an unknown group count.
  int64_t entries = 0;
  int64_t buckets = 0;
  vh_hash_table_sizing(int64_t{50} << 20, &entries, &buckets);
  EXPECT_EQ(buckets, 262147);
  EXPECT_EQ(entries, (int64_t{50} << 20) - 8 * 262147);
}

}  // namespace TALVANE_UNITY_ID
