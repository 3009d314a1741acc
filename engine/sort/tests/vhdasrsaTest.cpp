#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/tests/InmemSortRecords.h"
#include "engine/sort/vhdasrsa.h"
#include "engine/sort/vhinmsrt.h"

namespace TALVANE_UNITY_ID {

using namespace inmem_test;

class DistributionSort : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    unsetenv("VARNHOLT_MAX_INSERTION_SIZE");
    unsetenv("VARNHOLT_MAX_BUCKET_SIZE");
  }
};

std::string randomKey(std::mt19937& rng, int length, const std::string& alphabet) {
  std::string key;
  for (int i = 0; i < length; ++i) key += alphabet[rng() % alphabet.size()];
  return key;
}

void expectSorted(const KeySetup& setup, const std::vector<KeyAddress>& run, const char* what) {
  for (size_t i = 1; i < run.size(); ++i) {
    ASSERT_LT(vh_compare_key_parts(run[i - 1], run[i], &setup.context, setup.keys.partCount), 0)
        << what << " at " << i;
  }
}

TEST_F(DistributionSort, PrefixRoutinesGiveTheFirstDifferingPosition) {
  struct Case {
    std::vector<std::string> keys;
    int32_t d;
    int32_t start;
    int32_t expected;
  };
  const Case cases[] = {
      {{"ABCDEFGH", "ABCDEFGH"}, 8, 0, 8},
      {{"ABCDEFGH", "ABCDEFGX", "ABCDEFGH"}, 8, 0, 7},
      {{"ABCDEFGH", "ABCXEFGH", "ABCDEFGH"}, 8, 0, 3},
      {{"ABCDEFGH", "XBCDEFGH"}, 8, 0, 0},
      {{"ABCDEFGH", "ABCDEFGX"}, 6, 2, 6},
      {{"ABCDEFGH", "ABXDEFGH"}, 8, 2, 2},
      {{"ABCDEFGH"}, 8, 3, 8},
  };
  for (const Case& c : cases) {
    std::vector<std::string> storage = c.keys;
    std::vector<KeyAddress> entries;
    for (std::string& k : storage) entries.push_back(reinterpret_cast<KeyAddress>(k.data()));
    const auto n = static_cast<int32_t>(entries.size());
    EXPECT_EQ(vh_dsort_prefix_bytes(entries.data(), c.d, n, c.start), c.expected) << c.keys[0];
    // Through a table that folds every byte to one value all keys agree.
    unsigned char one[256];
    for (unsigned char& b : one) b = 'Z';
    EXPECT_EQ(vh_dsort_prefix_bytes_translated(entries.data(), c.d, n, c.start, one), c.d);
  }
}

TEST_F(DistributionSort, VariablePrefixesAndLengthsReadTheHeaders) {
  for (Layout layout : {Layout::kVar16, Layout::kVar32}) {
    KeySetup setup(layout, layout == Layout::kVar16 ? kKeyLocated16 : kKeyLocated32, false);
    Records records;
    records.add(setup.record("PREFIXab", 0));
    records.add(setup.record("PREFIXaXYZ", 1));
    records.add(setup.record("PREFIXa", 2));
    const int width = layout == Layout::kVar16 ? 16 : 32;
    EXPECT_EQ(vh_dsort_min_length(records.entries.data(), 3, width), 7);
    EXPECT_EQ(vh_dsort_key_length(records.entries.data(), 3, kKeyClassGeneral, &setup.context), 7);
    EXPECT_EQ(
        vh_dsort_common_prefix(records.entries.data(), 7, 3, &setup.context, kKeyClassGeneral, 0),
        7);
    EXPECT_EQ(
        vh_dsort_common_prefix(records.entries.data(), 8, 2, &setup.context, kKeyClassGeneral, 3),
        7);
  }
  // A class-1 first part the prefix routines cannot read.
  KeySetup packed(Layout::kFixed, kKeyPacked, false);
  Records records;
  records.add(packed.record("AAAAAAAAAA", 0));
  EXPECT_EQ(
      vh_dsort_common_prefix(records.entries.data(), 10, 1, &packed.context, kKeyClassGeneral, 0),
      2147483647);
  EXPECT_EQ(vh_dsort_key_length(records.entries.data(), 1, kKeyClassGeneral, &packed.context), 0);
}

// Where buckets go: finished in the first pass, by the kernel, or to another pass.
TEST_F(DistributionSort, BucketSizesDecideHowABucketIsFinished) {
  struct Case {
    const char* what;
    int keyLength;
    int shared;     // entries whose keys begin with the same two bytes
    int others;     // entries with other first bytes
    int32_t depth;  // depth + 1 of the last pass run
  };
  const Case cases[] = {
      {"2048 in one bucket: the kernel", 8, 2048, 100, 1},
      {"2049 in one bucket: another pass", 8, 2049, 100, 2},
      {"2049 but one key byte left: the kernel", 3, 2049, 100, 1},
      {"random keys: one pass finishes every bucket", 8, 0, 4000, 1},
  };
  for (const Case& c : cases) {
    KeySetup setup(Layout::kFixed, kKeyBytes, false, c.keyLength);
    DistributionSortState* state = nullptr;
    vh_dsort_state_get(&state, &setup.context);
    Records records;
    std::mt19937 rng(9);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < c.shared; ++i)
      records.add(setup.record("QQ" + randomKey(rng, c.keyLength - 2, letters), i));
    for (int i = 0; i < c.others; ++i)
      records.add(setup.record(randomKey(rng, c.keyLength, "ABCDEFGHIJKLMNOP"), c.shared + i));
    vh_inmem_sort(records.entries.data(), static_cast<int32_t>(records.entries.size()),
                  &setup.context);
    EXPECT_EQ(state->depth, c.depth) << c.what;
    if (c.depth == 1) {
      EXPECT_EQ(state->finishedBuckets, state->nonEmptyBuckets) << c.what;
    }
    expectSorted(setup, records.entries, c.what);
  }
}

// Room for the key bytes after the digit (a load whose records stay in their mappings gives
// it): the buckets sort by the numbers carried beside their entries into exactly the order the
// records give without the room: short parts, parts whose bytes after the digit agree for their
// first eight (the records decide), equal keys (the hidden part decides), descending parts,
// a common prefix before the first digit, and room too small for the run (left unused).
TEST_F(DistributionSort, CarriedKeyBytesSortAsTheRecordsDo) {
  struct Case {
    const char* what;
    int keyLength;
    bool descending;
    const char* lead;  // the bytes every key starts with
    const char* same;  // the bytes after the digit every key shares
    int tail;          // random bytes after them
    const char* letters;
    int64_t room;      // numbers the room holds; -1: one for every entry
  };
  const Case cases[] = {
      {"ten random bytes", 10, false, "", "", 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", -1},
      {"ten random bytes, descending", 10, true, "", "", 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", -1},
      {"three bytes", 3, false, "", "", 1, "ABCDEFGH", -1},
      {"five bytes, descending", 5, true, "", "", 3, "ABCDEFGH", -1},
      {"eight shared bytes after the digit", 14, false, "", "PPPPPPPP", 4, "AB", -1},
      {"eight shared bytes, descending", 14, true, "", "PPPPPPPP", 4, "AB", -1},
      {"a common prefix first", 9, false, "XYZ", "", 4, "ABCDEFGH", -1},
      {"room too small", 10, false, "", "", 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeySetup setup(Layout::kFixed, kKeyBytes, c.descending, c.keyLength);
    DistributionSortState* state = nullptr;
    vh_dsort_state_get(&state, &setup.context);
    Records records;
    std::mt19937 rng(21);
    const std::string lead = c.lead;
    for (int i = 0; i < 6000; ++i) {
      std::string key = lead + randomKey(rng, 2, "ABCDEF") + c.same + randomKey(rng, c.tail, c.letters);
      key.resize(static_cast<size_t>(c.keyLength), 'A');
      records.add(setup.record(key, i));
    }
    const auto n = static_cast<int32_t>(records.entries.size());
    std::vector<KeyAddress> plain = records.entries;
    vh_inmem_sort(plain.data(), n, &setup.context);
    expectSorted(setup, plain, c.what);
    // Whatever the room held before is written over.
    std::vector<uint64_t> room(static_cast<size_t>(n), ~uint64_t{0});
    state->prefixes = room.data();
    state->prefixRoom = c.room < 0 ? n : c.room;
    std::vector<KeyAddress> carried = records.entries;
    vh_inmem_sort(carried.data(), n, &setup.context);
    state->prefixes = nullptr;
    state->prefixRoom = 0;
    EXPECT_TRUE(carried == plain);
    const bool used = room[0] != ~uint64_t{0} || room[static_cast<size_t>(n) - 1] != ~uint64_t{0};
    EXPECT_EQ(used, c.room < 0);
  }
}

TEST_F(DistributionSort, CommonPrefixSetsWhereTheNextPassStarts) {
  KeySetup setup(Layout::kFixed, kKeyBytes, false, 8);
  DistributionSortState* state = nullptr;
  vh_dsort_state_get(&state, &setup.context);
  Records records;
  std::mt19937 rng(4);
  for (int i = 0; i < 2500; ++i)
    records.add(setup.record("SHARED" + randomKey(rng, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), i));
  for (int i = 0; i < 500; ++i)
    records.add(setup.record(randomKey(rng, 8, "ABCDEFGHIJKLMNOP"), 2500 + i));
  EXPECT_EQ(vh_dsort_common_prefix(records.entries.data(), 8, 2500, &setup.context,
                                   kKeyClassFixedBytes, 0),
            6);
  EXPECT_EQ(vh_dsort_common_prefix(records.entries.data(), 8, 3000, &setup.context,
                                   kKeyClassFixedBytes, 0),
            0);
  vh_inmem_sort(records.entries.data(), 3000, &setup.context);
  EXPECT_EQ(state->depth, 2);
  expectSorted(setup, records.entries, "shared prefix");
}

TEST_F(DistributionSort, DescendingInsertionBucketsReverseEqualKeys) {
  // One part, no hidden part: equal keys in an insertion bucket come out in the reverse of their
  // order in the pass's input.
  KeySetup setup(Layout::kFixed, kKeyBytes, true, 4);
  setup.keys.partCount = 1;
  setup.keys.hiddenPartCount = 0;
  DistributionSortState* state = nullptr;
  vh_dsort_state_get(&state, &setup.context);
  Records records;
  for (int i = 0; i < 10; ++i) records.add(setup.record("AAAA", i));
  for (int i = 0; i < 10; ++i) records.add(setup.record("BBBB", 10 + i));
  vh_inmem_sort(records.entries.data(), 20, &setup.context);
  std::vector<uint32_t> seqs;
  for (KeyAddress e : records.entries) seqs.push_back(setup.seqOf(e));
  const std::vector<uint32_t> expected = {19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
                                          9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
  EXPECT_EQ(seqs, expected);
  EXPECT_EQ(state->nonEmptyBuckets, 2);
}

TEST_F(DistributionSort, LengthFirstKeysOrderShorterDataFirst) {
  for (Layout layout : {Layout::kVar16, Layout::kVar32}) {
    const int16_t kind = layout == Layout::kVar16 ? kKeyLengthFirst16 : kKeyLengthFirst32;
    KeySetup setup(layout, kind, false);
    DistributionSortState* state = nullptr;
    vh_dsort_state_get(&state, &setup.context);
    ASSERT_EQ(state->lengthFirst, 1);
    Records records;
    std::mt19937 rng(6);
    for (int i = 0; i < 60; ++i) {
      records.add(setup.record(
          i % 2 == 0 ? "zz" + randomKey(rng, 1, "xyz") : "aa" + randomKey(rng, 3, "abc"), i));
    }
    vh_inmem_sort(records.entries.data(), 60, &setup.context);
    for (int i = 0; i < 60; ++i) {
      EXPECT_EQ(setup.keyOf(records.entries[i]).size(), i < 30 ? 3u : 5u) << i;
    }
    expectSorted(setup, records.entries, "length first");
    EXPECT_NE(state->buckets, nullptr);
  }
}

TEST_F(DistributionSort, LengthsBeyondTheBucketTableGoToTheKernel) {
  // The length-first pass buckets 32-bit lengths only below 65,536; a run with a longer datum is
  // sorted by the kernel (the address sanitizer would see a bucket index past the table).
  struct Case {
    const char* what;
    size_t longLength;
    bool distributed;
  };
  const Case cases[] = {
      {"lengths below 65,536", 65535, true},
      {"a length of 65,536", 65536, false},
      {"a length of 70,000", 70000, false},
  };
  for (const Case& c : cases) {
    KeySetup setup(Layout::kVar32, kKeyLengthFirst32, false);
    DistributionSortState* state = nullptr;
    vh_dsort_state_get(&state, &setup.context);
    Records records;
    std::mt19937 rng(8);
    for (int i = 0; i < 40; ++i) {
      const size_t length = i % 13 == 0 ? c.longLength : 4 + i % 3;
      records.add(setup.record(randomKey(rng, static_cast<int>(length), "ABC"), i));
    }
    const int keyClass = vh_key_class(&setup.keys);
    EXPECT_EQ(vh_dsort_try(records.entries.data(), 40, &setup.context, keyClass), c.distributed)
        << c.what;
    vh_inmem_sort(records.entries.data(), 40, &setup.context);
    expectSorted(setup, records.entries, c.what);
    for (size_t i = 1; i < records.entries.size(); ++i) {
      EXPECT_LE(setup.keyOf(records.entries[i - 1]).size(), setup.keyOf(records.entries[i]).size());
    }
  }
}

TEST_F(DistributionSort, PreparedTablesGrowWithTheRun) {
  KeySetup setup(Layout::kFixed, kKeyBytes, false);
  DistributionSortState* state = nullptr;
  vh_dsort_state_get(&state, &setup.context);
  vh_dsort_prepare(100, state);
  ASSERT_NE(state->buckets, nullptr);
  EXPECT_EQ(state->capacity, 100);
  EXPECT_EQ(state->highestBucket, 65535);
  int32_t* buckets = state->buckets;
  vh_dsort_prepare(50, state);
  EXPECT_EQ(state->capacity, 100);
  vh_dsort_prepare(5000, state);
  EXPECT_EQ(state->capacity, 5000);
  EXPECT_EQ(state->buckets, buckets) << "the bucket table stays";
  state->scratch[4999] = nullptr;  // the sanitizer checks the new arrays' size
  state->links[4999] = 0;
}

// Phase 1 gives the tables back once its loads are sorted; a later sort makes them again in its
// own size and still distributes.
TEST_F(DistributionSort, ReleasedTablesAreMadeAgainByTheNextSort) {
  KeySetup setup(Layout::kFixed, kKeyBytes, false);
  DistributionSortState* state = nullptr;
  vh_dsort_state_get(&state, &setup.context);
  vh_dsort_prepare(5000, state);
  vh_dsort_release_tables(state);
  EXPECT_EQ(state->buckets, nullptr);
  EXPECT_EQ(state->scratch, nullptr);
  EXPECT_EQ(state->links, nullptr);
  EXPECT_EQ(state->capacity, 0);
  vh_dsort_release_tables(state);  // twice is harmless
  vh_dsort_release_tables(nullptr);
  Records records;
  std::mt19937 rng(12);
  for (int i = 0; i < 3000; ++i) {
    records.add(setup.record(randomKey(rng, 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), i));
  }
  vh_inmem_sort(records.entries.data(), static_cast<int32_t>(records.entries.size()),
                &setup.context);
  EXPECT_EQ(state->capacity, 3000);
  EXPECT_GE(state->depth, 1) << "the distribution sorted the run";
  expectSorted(setup, records.entries, "after the release");
}

}  // namespace TALVANE_UNITY_ID
