// Planning of an aggregate task: the chains of grouping sets of ROLLUP, CUBE and SUBCUBE (every
// grouping set covered once, nested masks, keys that serve each chain), the memory split between
// buffers and aggregation, and the cut into passes with its messages.
#include "engine/tasks/vhaggapp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhwarn.h"

namespace {

// Groups over the fields named by letters; equal letters are the same field.
struct GroupBuilder {
  std::vector<AggregationGroup> groups;
  std::vector<AggregationDimension> dimensions;
  char letters[26] = {};

  explicit GroupBuilder(const std::vector<std::string>& names) {
    size_t total = 0;
    for (const auto& n : names) total += n.size();
    groups.resize(names.size());
    dimensions.resize(total);
    size_t at = 0;
    for (size_t g = 0; g < names.size(); ++g) {
      groups[g].groupNumber = static_cast<int32_t>(g + 1);
      groups[g].nextGroup = g + 1 < names.size() ? &groups[g + 1] : nullptr;
      AggregationDimension** link = &groups[g].dimensions;
      for (char c : names[g]) {
        AggregationDimension* d = &dimensions[at++];
        d->field = reinterpret_cast<FieldDefinition*>(&letters[c - 'A']);
        *link = d;
        link = &d->nextDimension;
      }
    }
  }
  AggregationGroup* first() { return &groups[0]; }
};

// The path's keys as letters.
std::string keyNames(const AggregationPath& p, const char* letterBase) {
  const int32_t n = vh_count_list(p.group);
  std::string keys;
  for (int32_t k = 0; k < p.keyCount; ++k) {
    int32_t j = 0;
    for (const AggregationDimension* d = p.group->dimensions; d != nullptr;
         d = d->nextDimension, ++j) {
      if (static_cast<uint32_t>(p.keyOrder[k]) == 1U << (n - 1 - j)) {
        keys += static_cast<char>('A' + (reinterpret_cast<const char*>(d->field) - letterBase));
      }
    }
  }
  return keys;
}

std::string maskLetters(const AggregationPath& p, uint32_t mask, const char* letterBase) {
  const int32_t n = vh_count_list(p.group);
  std::string name;
  int32_t j = 0;
  for (const AggregationDimension* d = p.group->dimensions; d != nullptr;
       d = d->nextDimension, ++j) {
    if ((mask >> (n - 1 - j) & 1U) != 0) {
      name += static_cast<char>('A' + (reinterpret_cast<const char*>(d->field) - letterBase));
    }
  }
  return name;
}

// Each path's masks nest and are prefixes of its key order.
void expectChainInvariant(const AggregationPathSet* set) {
  for (int32_t i = 0; i < set->pathCount; ++i) {
    const AggregationPath& p = set->paths[i];
    EXPECT_EQ(p.keyCount, std::popcount(p.entries[0].mask));
    for (int32_t e = 0; e < p.entryCount; ++e) {
      const uint32_t mask = p.entries[e].mask;
      if (e > 0) EXPECT_EQ(mask & p.entries[e - 1].mask, mask) << "path " << i << " entry " << e;
      uint32_t prefix = 0;
      for (int k = 0; k < std::popcount(mask); ++k) prefix |= static_cast<uint32_t>(p.keyOrder[k]);
      EXPECT_EQ(prefix, mask) << "path " << i << " entry " << e;
    }
  }
}

class AggregationPlanning : public InvocationTest {};

TEST_F(AggregationPlanning, RollupIsOnePathDroppingTheLastDimensionEachStep) {
  GroupBuilder b({"ABC"});
  AggregationPathSet* set = vh_aggregation_rollup_paths(b.first());
  ASSERT_EQ(set->pathCount, 1);
  const AggregationPath& p = set->paths[0];
  ASSERT_EQ(p.entryCount, 4);
  EXPECT_EQ(p.entries[0].mask, 07u);
  EXPECT_EQ(p.entries[1].mask, 06u);
  EXPECT_EQ(p.entries[2].mask, 04u);
  EXPECT_EQ(p.entries[3].mask, 0u);
  EXPECT_EQ(keyNames(p, b.letters), "ABC");
  GroupBuilder wide({"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"});
  AggregationPathSet* all = vh_aggregation_rollup_paths(wide.first());
  EXPECT_EQ(all->paths[0].entries[0].mask, 0xFFFFFFFFu);
  EXPECT_EQ(all->paths[0].entries[32].mask, 0u);
  expectChainInvariant(all);
}

TEST_F(AggregationPlanning, CubeChainsCoverEverySubsetOnce) {
  // n = 3: {ABC, AB, A, -}, {BC, B}, {AC, C} with keys ABC, BC and CA.
  GroupBuilder b({"ABC"});
  AggregationPathSet* set = vh_cube_paths(b.first());
  ASSERT_EQ(set->pathCount, 3);
  const std::vector<std::vector<std::string>> entries{{"ABC", "AB", "A", ""}, {"BC", "B"},
                                                      {"AC", "C"}};
  const std::vector<std::string> keys{"ABC", "BC", "CA"};
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> got;
    for (int32_t e = 0; e < set->paths[i].entryCount; ++e) {
      got.push_back(maskLetters(set->paths[i], set->paths[i].entries[e].mask, b.letters));
    }
    EXPECT_EQ(got, entries[static_cast<size_t>(i)]) << "path " << i;
    EXPECT_EQ(keyNames(set->paths[i], b.letters), keys[static_cast<size_t>(i)]) << "path " << i;
  }
  // n = 0 .. 8: C(n, n/2) paths covering the 2^n grouping sets exactly once.
  const char* names[] = {"", "A", "AB", "ABC", "ABCD", "ABCDE", "ABCDEF", "ABCDEFG", "ABCDEFGH"};
  const int32_t expected[] = {1, 1, 2, 3, 6, 10, 20, 35, 70};
  for (int n = 0; n <= 8; ++n) {
    SCOPED_TRACE(n);
    GroupBuilder g({names[n]});
    if (n == 0) g.groups[0].dimensions = nullptr;
    AggregationPathSet* cube = vh_cube_paths(g.first());
    EXPECT_EQ(cube->pathCount, expected[n]);
    std::set<uint32_t> covered;
    int32_t entries = 0;
    for (int32_t i = 0; i < cube->pathCount; ++i) {
      for (int32_t e = 0; e < cube->paths[i].entryCount; ++e) covered.insert(cube->paths[i].entries[e].mask);
      entries += cube->paths[i].entryCount;
    }
    EXPECT_EQ(entries, 1 << n);
    EXPECT_EQ(covered.size(), static_cast<size_t>(1) << n);
    expectChainInvariant(cube);
  }
}

struct SubcubeCase {
  std::vector<std::string> groups;
  // Per path: its entries as letters with their group numbers, and its keys.
  std::vector<std::vector<std::pair<std::string, int>>> entries;
  std::vector<std::string> keys;
};

TEST_F(AggregationPlanning, SubcubeGroupsJoinChainsOfComparableSets) {
  const SubcubeCase cases[] = {
      {{"AB", "A", "D"}, {{{"AB", 1}, {"A", 2}}, {{"D", 3}}}, {"AB", "D"}},
      {{"A", "B", "AB"}, {{{"AB", 3}, {"A", 1}}, {{"B", 2}}}, {"AB", "B"}},
      // B A: the same dimensions in another order are the same grouping set's numbers.
      {{"AB", "BA", "C"}, {{{"AB", 1}, {"AB", 2}}, {{"C", 3}}}, {"AB", "C"}},
      {{"ABC", "AC", "B", "C"}, {{{"ABC", 1}, {"AC", 2}, {"C", 4}}, {{"B", 3}}}, {"CAB", "B"}},
  };
  for (const SubcubeCase& c : cases) {
    SCOPED_TRACE(c.groups[0] + "," + c.groups[1]);
    GroupBuilder b(c.groups);
    vh_aggregation_number_dimensions(b.first());
    AggregationPathSet* set = vh_subcube_paths(b.first());
    ASSERT_EQ(set->pathCount, static_cast<int32_t>(c.entries.size()));
    for (int32_t i = 0; i < set->pathCount; ++i) {
      const AggregationPath& p = set->paths[i];
      std::vector<std::pair<std::string, int>> got;
      for (int32_t e = 0; e < p.entryCount; ++e) {
        got.emplace_back(maskLetters(p, p.entries[e].mask, b.letters), p.entries[e].groupNumber);
      }
      EXPECT_EQ(got, c.entries[static_cast<size_t>(i)]) << "path " << i;
      EXPECT_EQ(keyNames(p, b.letters), c.keys[static_cast<size_t>(i)]) << "path " << i;
    }
    expectChainInvariant(set);
  }
}

TEST_F(AggregationPlanning, DimensionsShareANumberOnlyWithEqualHierarchies) {
  GroupBuilder b({"AB", "AB", "A"});
  int hierarchy = 0;
  PruneItem pruning{};
  HierarchyReference first{&hierarchy, nullptr, nullptr};
  HierarchyReference same{&hierarchy, nullptr, nullptr};
  HierarchyReference pruned{&hierarchy, &pruning, nullptr};
  b.groups[0].dimensions->hierarchies = &first;          // A of group 1
  b.groups[1].dimensions->hierarchies = &same;           // A of group 2: equal list
  b.groups[2].dimensions->hierarchies = &pruned;         // A of group 3: pruned, never equal
  EXPECT_EQ(vh_aggregation_number_dimensions(b.first()), 3);
  EXPECT_EQ(b.groups[1].dimensions->dimensionNumber, 0);
  EXPECT_EQ(b.groups[1].dimensions->nextDimension->dimensionNumber, 1);
  EXPECT_EQ(b.groups[2].dimensions->dimensionNumber, 2);
}

TEST_F(AggregationPlanning, TooManyDistinctDimensionsGiveOnePathPerGroup) {
  // 26 groups of one field each.
  std::vector<std::string> names(26, "");
  for (int i = 0; i < 26; ++i) names[static_cast<size_t>(i)] = std::string(1, static_cast<char>('A' + i));
  GroupBuilder b(names);
  // Number the dimensions from 60 on: beyond 63 they no longer fit a 64-bit set.
  for (int i = 0; i < 26; ++i) b.groups[static_cast<size_t>(i)].dimensions->dimensionNumber = 60 + i;
  AggregationPathSet* set = vh_subcube_paths(b.first());
  ASSERT_EQ(set->pathCount, 26);
  for (int32_t i = 0; i < 26; ++i) EXPECT_EQ(set->paths[i].entries[0].groupNumber, i + 1);
}

constexpr int64_t kMiB = 1 << 20;

TEST_F(AggregationPlanning, MemorySplitLeavesTheAggregationAPositiveShare) {
  struct Case {
    int64_t m;
    int64_t buffers;
    int64_t aggregation;
    double ratio;
  };
  const Case cases[] = {
      {100 * kMiB, 16 * kMiB, 92 * kMiB, 1.0},   // half the buffers leaves plenty
      {26 * kMiB, 16 * kMiB, 22 * kMiB, 0.5},    // a quarter leaves 20 MiB and more
      // A quarter still leaves too little: the buffers give way in proportion to M.
      {10 * kMiB, 16 * kMiB, 10 * kMiB - 4 * kMiB * 10 / 24, (4.0 * 10 / 24) / 8},
      {1, 0, 1, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    AggregationMemoryPlan plan{};
    vh_aggregation_memory_split(c.m, 2 * c.m, c.buffers, &plan);
    EXPECT_EQ(plan.aggregationMemory, c.aggregation);
    EXPECT_GT(plan.aggregationMemory, 0);
    EXPECT_NEAR(plan.bufferRatio, c.ratio, 1e-6);
  }
}

// A CUBE of 4 dimensions with 30 MiB of aggregation memory: one 20 MiB path per pass, six passes.
TEST_F(AggregationPlanning, PassesHoldWhatTheMemoryAllows) {
  GroupBuilder b({"ABCD"});
  DimensionSet set{kDimensionSetCube, b.first()};
  AggregationMemoryPlan plan{};
  plan.rereadable = 1;
  vh_aggregation_memory_split(30 * kMiB, 30 * kMiB, 0, &plan);
  vh_aggregation_memory_plan(&plan);
  EXPECT_EQ(plan.pathMemoryUnit, 20 * kMiB);
  EXPECT_EQ(plan.pathsPerPass, 1);
  int passes = 0;
  int32_t next = 0;
  for (AggregationPass* p = vh_aggregation_plan(&set, &plan); p != nullptr; p = p->next) {
    EXPECT_EQ(p->firstPath, next);
    EXPECT_EQ(p->pathCount, 1);
    EXPECT_EQ(p->memoryPerPath, 30 * kMiB);
    next += p->pathCount;
    ++passes;
  }
  EXPECT_EQ(passes, 6);
  // Ample memory: every path in one pass.
  vh_aggregation_memory_split(400 * kMiB, 400 * kMiB, 0, &plan);
  vh_aggregation_memory_plan(&plan);
  AggregationPass* one = vh_aggregation_plan(&set, &plan);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->pathCount, 6);
  EXPECT_EQ(one->next, nullptr);
  // A first group without dimensions is planned as SUBCUBE: one pass of the grand total.
  AggregationGroup empty{1, 1, nullptr, nullptr};
  DimensionSet none{kDimensionSetCube, &empty};
  AggregationPass* total = vh_aggregation_plan(&none, &plan);
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->paths->paths[0].entries[0].mask, 0u);
}

TEST_F(AggregationPlanning, InputsThatCannotBeReadAgainRefuseSeveralPasses) {
  GroupBuilder b({"ABCD"});
  DimensionSet set{kDimensionSetCube, b.first()};
  struct Case {
    int64_t most;
    int expected;
  };
  // With the most memory one pass would hold the six paths (2217), or still not (2285).
  const Case cases[] = {{200 * kMiB, 2217}, {40 * kMiB, 2285}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    AggregationMemoryPlan plan{};
    plan.rereadable = 0;
    vh_aggregation_memory_split(30 * kMiB, c.most, 0, &plan);
    vh_aggregation_memory_plan(&plan);
    EXPECT_EQ(raisedMessageNumber([&] { vh_aggregation_plan(&set, &plan); }), c.expected);
  }
  AggregationMemoryPlan starved{};
  vh_aggregation_memory_split(0, 0, 0, &starved);
  EXPECT_EQ(raisedMessageNumber([&] { vh_aggregation_memory_plan(&starved); }), 2217);
}

// More passes than the most memory would need: performance warning 2745.
TEST(AggregationPlanningWarning, MorePassesThanTheMostMemoryNeedsWarn) {
  setenv("VARNHOLT_PERFORMANCE_MESSAGES", "5", 1);
  FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  int handle = 0;
  const CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        vhmsglog_new(&log);
        vhmsgctl_set_initialiser(vhmsgctl_default_init);
        vhmsgctl_set_disposition(1);
        GroupBuilder b({"ABCD"});
        DimensionSet set{kDimensionSetCube, b.first()};
        AggregationMemoryPlan plan{};
        plan.rereadable = 1;
        vh_aggregation_memory_split(30 * kMiB, 200 * kMiB, 0, &plan);
        vh_aggregation_memory_plan(&plan);
        vh_aggregation_plan(&set, &plan);
      },
      StatePair{0, 7}, &handle);
  EXPECT_NE(outcome.returned, 2);
  std::fflush(log);
  std::rewind(log);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0) text.append(buffer, n);
  EXPECT_NE(text.find("CBAGGMEM"), std::string::npos) << text;
  unsetenv("VARNHOLT_PERFORMANCE_MESSAGES");
  endAllInvocations();
  std::fclose(log);
}

}  // namespace
