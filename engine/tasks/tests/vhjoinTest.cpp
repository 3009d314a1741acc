// The join's key comparison and key hash over held records: trailing blanks, bytes below the
// blank, absent keys and keys of several fields; the split of the join memory between the sides
// and the share its outputs' copies take; the hash table's planned bytes and the advice on a join
// memory that would hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhjpath.h"

namespace TALVANE_UNITY_ID {

// A key value: text, or absent.
struct Key {
  const char* text;  // none: absent
};

// A held record whose keys are the given values.
struct Held {
  std::vector<JoinKeyValue> values;
  JoinRecordNode node{};
  explicit Held(std::initializer_list<Key> keys) {
    for (const Key& k : keys) {
      JoinKeyValue v{};
      if (k.text == nullptr) {
        v.absent = 1;
      } else {
        v.value = reinterpret_cast<const unsigned char*>(k.text);
        v.length = static_cast<int32_t>(std::strlen(k.text));
      }
      values.push_back(v);
    }
    node.keys = values.data();
  }
};

// A control over character keys (no comparison routine of their own).
struct Control {
  JoinKeyItem items[2]{};
  JoinSideRun left{};
  JoinControl control{};
  explicit Control(int32_t keys) {
    left.keyCount = keys;
    left.keys = items;
    control.left = &left;
    control.keyCount = keys;
    control.keyFillByte = ' ';
  }
};

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(JoinKeys, CompareAndHashAgreeOnEqualKeys) {
  struct Case {
    Held left, right;
    int expected;  // sign of the comparison
  };
  Case cases[] = {
      {Held{{"AB"}}, Held{{"AB  "}}, 0},    // trailing blanks are padding
      {Held{{"AB"}}, Held{{"AB"}}, 0},
      {Held{{"AB"}}, Held{{"ABC"}}, -1},
      {Held{{"AB\t"}}, Held{{"AB"}}, -1},   // a byte below the blank is lower than padding
      {Held{{"B"}}, Held{{"AZ"}}, 1},
      {Held{{""}}, Held{{"   "}}, 0},
      // Two absent keys are equal (stored results of earlier runs depend on it); an absent key
      // is lower than any present one.
      {Held{{nullptr}}, Held{{nullptr}}, 0},
      {Held{{nullptr}}, Held{{""}}, -1},
      {Held{{"a"}}, Held{{nullptr}}, 1},
  };
  Control c(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.left.values[0].absent ? "(absent)" : std::string(
        reinterpret_cast<const char*>(k.left.values[0].value), k.left.values[0].length)));
    EXPECT_EQ(sign(vhjoin_compare(&k.left.node, &k.right.node, &c.control)), k.expected);
    EXPECT_EQ(sign(vhjoin_compare(&k.right.node, &k.left.node, &c.control)), -k.expected);
    if (k.expected == 0) {
      EXPECT_EQ(vhjoin_hash(&k.left.node, 1), vhjoin_hash(&k.right.node, 1));
    }
  }
}

TEST(JoinKeys, TheFirstDifferingKeyDecides) {
  Control c(2);
  Held a{{"k"}, {"2"}};
  Held b{{"k  "}, {"10"}};
  Held d{{"j"}, {"9"}};
  EXPECT_EQ(sign(vhjoin_compare(&a.node, &b.node, &c.control)), 1);
  EXPECT_EQ(sign(vhjoin_compare(&d.node, &a.node, &c.control)), -1);
  Held same{{"k"}, {"2 "}};
  EXPECT_EQ(vhjoin_compare(&a.node, &same.node, &c.control), 0);
  EXPECT_EQ(vhjoin_hash(&a.node, 2), vhjoin_hash(&same.node, 2));
  // Keys that differ only in where one field ends and the next starts are not equal.
  Held split{{"k2"}, {""}};
  EXPECT_NE(vhjoin_compare(&a.node, &split.node, &c.control), 0);
}

// A delimited key is counted from the record's first delimited field, as the side's sort
// counts it: in records an input reformat reshaped, fields kept at fixed places come first and
// may hold the separator. Each input of a side counts from its own first field.
TEST(JoinKeys, DelimitedKeysAreCountedFromTheFirstDelimitedField) {
  const char blanks[2] = {' ', '\t'};
  DelimitedFieldScanner scanner;
  scanner.define(1, kEncodingAscii, ",", 1, blanks, 2);
  DelimitedScanInfo asRead{};
  asRead.scanner = &scanner;
  DelimitedScanInfo reshaped = asRead;
  reshaped.recordStart = 5;  // "ab,cd" kept at a fixed place in front of the fields
  const DelimitedScanInfo* inputs[2] = {&reshaped, &asRead};
  JoinSideRun side{};
  side.scanner = &scanner;
  side.inputCount = 2;
  JoinKeyItem key{};
  key.kind = kJoinValueDelimited;
  const int32_t second[6] = {1, 0, 0, 1, -1, 0};  // the second field, whole
  std::memcpy(key.delimitedPosition, second, sizeof second);
  struct Case {
    const char* what;
    const DelimitedScanInfo* info;
    const DelimitedScanInfo** scans;
    int32_t input;
    std::string record;
    std::string value;
  };
  const Case cases[] = {
      {"reshaped", &reshaped, nullptr, 0, "ab,cdx,y,z", "y"},
      {"as read", &asRead, nullptr, 0, "ab,cdx,y,z", "cdx"},
      {"a reshaped record shorter than its fixed part", &reshaped, nullptr, 0, "ab,", ""},
      {"the reshaped input of two", nullptr, inputs, 0, "ab,cdx,y,z", "y"},
      {"the other input of two", nullptr, inputs, 1, "ab,cdx,y,z", "cdx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    side.scanInfo = c.info;
    side.inputScans = c.scans;
    const unsigned char* value = nullptr;
    int32_t length = -1;
    int32_t absent = -1;
    const auto* record = reinterpret_cast<const unsigned char*>(c.record.data());
    vhjoin_value(&side, &key, record, static_cast<int32_t>(c.record.size()), &value, &length,
                 &absent, c.input);
    EXPECT_EQ(absent, 0);
    ASSERT_GE(length, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), static_cast<size_t>(length)),
              c.value);
    EXPECT_TRUE(value >= record && value + length <= record + c.record.size());
  }
}

TEST(JoinMemory, TheSmallSidesShareFollowsTheRatioOfTheSides) {
  constexpr double MiB = 1048576.0;
  struct Case {
    const char* what;
    double memory, left, right;
    int32_t unknown, hash;
    double smallSort;  // the small side's sort fraction; the big side's is 0.8 less it
  };
  const Case cases[] = {
      // Both estimates 0: both count as 8 MiB, the ratio is 1 and the share its largest.
      {"both empty", 10240 * MiB, 0, 0, 0, 0, 0.4},
      // 0 against 800 MiB: the small side counts as 8 MiB, a ratio of 10:
      // 2 x 0.4 x 10240 MiB / 11.
      {"empty against 800 MiB", 10240 * MiB, 0, 800 * MiB, 0, 0, 0.8 / 11},
      {"unknown size", 10240 * MiB, 2 * MiB, 800 * MiB, 1, 0, 0.8 / 11},
      // 100 MiB against 10000 MiB in 1 GiB: the ratio is 10.
      {"merge join", 1024 * MiB, 100 * MiB, 10000 * MiB, 0, 0, 0.8 / 11},
      {"right side small", 1024 * MiB, 10000 * MiB, 100 * MiB, 0, 0, 0.8 / 11},
      // A planned hash join's table memory (a quarter of the small side, at least 10 MiB) caps it.
      {"hash join", 1024 * MiB, 100 * MiB, 10000 * MiB, 0, 1, 25.0 / 1024},
      {"hash join, small side", 1024 * MiB, 8 * MiB, 10000 * MiB, 0, 1, 10.0 / 1024},
      // The share of a tiny join memory is at most 0.4.
      {"little memory", 4 * MiB, 100 * MiB, 10000 * MiB, 0, 0, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JoinMemoryPlan plan{};
    plan.smallSide = c.left <= c.right ? 1 : 2;
    plan.hashPlanned = c.hash;
    plan.bigInputs = 1;
    plan.bigLongest = 31;
    vhjoin_split_memory(&plan, c.unknown, 0, c.memory, c.left, c.right);
    const SideMemoryPlan& small = plan.smallSide == 1 ? plan.left : plan.right;
    const SideMemoryPlan& big = plan.smallSide == 1 ? plan.right : plan.left;
    EXPECT_NEAR(small.sortFraction, c.smallSort, 1e-9);
    EXPECT_NEAR(big.sortFraction, 0.8 - c.smallSort, 1e-9);
    EXPECT_NEAR(small.mergeFraction, std::min(0.2, c.smallSort), 1e-9);
    EXPECT_EQ(small.copyFraction, small.mergeFraction);
    EXPECT_EQ(big.copyFraction, 0.2);
    // The big side's merge takes at least 10 MiB, never more than the small side's merge.
    EXPECT_LE(big.mergeFraction, small.mergeFraction);
    EXPECT_GE(big.mergeFraction, std::min(10 * MiB / c.memory, small.mergeFraction) - 1e-12);
  }
}

// The outputs' copies of a join take the sort core's estimate for two sides' records into their
// outputs, at most a tenth of the join memory and at least 1 MiB; their share of the join memory
// is what they take, at most 0.1.
TEST(JoinMemory, TheOutputsCopiesTakeATenthOfTheJoinMemoryAtMost) {
  constexpr double MiB = 1048576.0;
  // Two sides into one output of joined records up to 58 bytes (a 55-byte record length by the
  // 983 rule above the 6-byte header): 2 x 610304 bytes of record pointers, the sides' buffers
  // (2 x 4 MiB), three 2 MiB record buffers, three 4 MiB output buffers, the longest record and
  // 24 bytes for each side.
  constexpr double kEstimate = 1220608.0 + 8388608.0 + 6291456.0 + 12582912.0 + 58.0 + 48.0;
  struct Case {
    const char* what;
    double memory;
    int32_t outputs;
    double wanted, taken, fraction;
  };
  const Case cases[] = {
      {"ample memory", 10240 * MiB, 1, kEstimate, kEstimate, kEstimate / (10240 * MiB)},
      // Two output streams an output, three at least: two outputs plan one 4 MiB buffer more.
      {"two outputs", 10240 * MiB, 2, kEstimate + 4 * MiB, kEstimate + 4 * MiB,
       (kEstimate + 4 * MiB) / (10240 * MiB)},
      {"a tenth of the join memory", 20 * MiB, 1, kEstimate, 2 * MiB, 0.1},
      // 1 MiB at least, though that is more than a tenth; the share stays 0.1.
      {"little memory", 4 * MiB, 1, kEstimate, 1 * MiB, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JoinLegMemory m = vhcetij_leg_memory(c.memory, 2, c.outputs, 58);
    EXPECT_DOUBLE_EQ(m.wanted, c.wanted);
    EXPECT_DOUBLE_EQ(m.taken, c.taken);
    EXPECT_DOUBLE_EQ(m.fraction, c.fraction);
  }
  EXPECT_DOUBLE_EQ(vhcetij_leg_memory(10240 * MiB, 2, 3, 58).wanted, kEstimate + 3 * 4 * MiB);
}

// The buckets: the smallest odd number not below twice the records with no odd divisor from 3 to
// its square root plus 1 (the primes GNU factor gives for the larger counts: 25, 27 and 49 are
// passed over).
TEST(HashJoinPlan, TheBucketsAreTheFirstPrimeFromTwiceTheRecords) {
  const int64_t cases[][2] = {{0, 1},  {1, 3},  {2, 5},        {4, 11},       {12, 29},
                              {13, 29}, {24, 53}, {20000, 40009}, {500000, 1000003}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(vhjoin_bucket_count(c[0]), c[1]);
  }
  // The records' bytes, 16 and 24 bytes a record and 8 a bucket.
  EXPECT_EQ(vhjoin_hash_need(20000, 620000), 620000 + 40 * 20000 + 8 * 40009);
  EXPECT_EQ(vhjoin_hash_need(0, 0), 8);
}

// The advice: need and table memory X; the least of X / 0.7 and X + 11 MiB, but no more than X
// with the big side and the outputs' copies, 1 MiB more, less the task's limit, in megabytes
// rounded up (a whole megabyte more when exact).
TEST(HashJoinPlan, TheAdviceNamesTheMemoryThatHoldsTheTable) {
  constexpr double MiB = 1048576.0;
  struct Case {
    const char* what;
    double need, table, big, leg, task;
    int64_t megabytes;
  };
  const Case cases[] = {
      // X = 20 MiB: X + 11 MiB exceeds X / 0.7 (28.57 MiB): 31 + 1 MiB.
      {"small table", 10 * MiB, 10 * MiB, 1000 * MiB, 28 * MiB, 0, 33},
      // X = 100 MiB: X / 0.7 = 142.86 MiB, 1 MiB more.
      {"large table", 90 * MiB, 10 * MiB, 1000 * MiB, 28 * MiB, 0, 144},
      // The big side and the copies bound it: 20 + 3 + 2 + 1 MiB.
      {"small big side", 10 * MiB, 10 * MiB, 3 * MiB, 2 * MiB, 0, 27},
      // Under a limit the advice is what to add to it.
      {"under a limit", 10 * MiB, 10 * MiB, 1000 * MiB, 28 * MiB, 2 * MiB, 31},
      {"under a larger limit", 90 * MiB, 10 * MiB, 1000 * MiB, 28 * MiB, 64 * MiB, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vhjoin_hash_advice(c.need, c.table, c.big, c.leg, c.task), c.megabytes);
  }
}

}  // namespace TALVANE_UNITY_ID
