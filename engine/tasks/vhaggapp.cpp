// Planning of an aggregate task; see vhaggapp.h.
#include "engine/tasks/vhaggapp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"

namespace {

constexpr int kMsgNoAggregationMemory = 2217;  // NOMEMAGG
constexpr int kMsgDimensionSetTooBig = 2285;   // AGSETBIG
constexpr int kMsgMoreAggregationMemory = 2745;  // CBAGGMEM
constexpr int64_t kPathUnit = 20971520;        // 20 MiB
constexpr int32_t kMostPathsPerPass = 100;

template <class T>
T* zeroedArray(int64_t count) {
  // A count of 0 still gets room for one element. Later code relies on the zeroing: it ends the
  // list of passes at next and leaves groupNumber 0 in cube and rollup entries.
  const int64_t bytes = static_cast<int64_t>(sizeof(T)) * std::max<int64_t>(count, 1);
  void* p = vhgtmef(bytes);
  std::memset(p, 0, static_cast<size_t>(bytes));
  return static_cast<T*>(p);
}

AggregationPathSet* newPathSet(int32_t count) {
  auto* set = zeroedArray<AggregationPathSet>(1);
  set->pathCount = count;
  set->paths = zeroedArray<AggregationPath>(count);
  return set;
}

void makeEntries(AggregationPath* path, int32_t count) {
  path->entryCount = count;
  path->entries = zeroedArray<AggregationPathEntry>(count);
}

// A chain of subsets (bit j: dimension j, 0-based) as a path over a group of n dimensions, from
// its last (largest) subset to its first.
void chainToPath(const std::vector<uint32_t>& subsets, AggregationGroup* group, int32_t n,
                 AggregationPath* path) {
  makeEntries(path, static_cast<int32_t>(subsets.size()));
  path->group = group;
  for (size_t e = 0; e < subsets.size(); ++e) {
    // Read backwards so that entry 0 gets the largest subset; keyCount and
    // vh_aggregation_key_order depend on that order.
    const uint32_t subset = subsets[subsets.size() - 1 - e];
    uint32_t mask = 0;
    for (int32_t j = 0; j < n; ++j) {
      // The bit order is turned round: with n = 3, dimension 0 (subset 001) becomes mask 100.
      if ((subset >> j & 1U) != 0) mask |= 1U << (n - 1 - j);
    }
    path->entries[e].mask = mask;
  }
  path->keyCount = std::popcount(path->entries[0].mask);
  vh_aggregation_key_order(path, n);
}

// The lists must agree in length, order and names. Prune items are not compared, so one on either
// side makes the lists differ.
bool sameHierarchies(const HierarchyReference* a, const HierarchyReference* b) {
  for (; a != nullptr && b != nullptr; a = a->nextHierarchy, b = b->nextHierarchy) {
    if (a->hierarchyName != b->hierarchyName || a->pruneItems != nullptr ||
        b->pruneItems != nullptr) {
      return false;
    }
  }
  return a == nullptr && b == nullptr;
}

// True when one set contains the other. Equal sets pass too, so groups with the same dimensions
// can share a chain.
bool comparable(uint64_t a, uint64_t b) { return (a & b) == a || (a & b) == b; }

// The chains of a SUBCUBE's groups by the covering rule; each chain lists group indexes.
std::vector<std::vector<int32_t>> coverGroups(const std::vector<uint64_t>& sets) {
  const auto count = static_cast<int32_t>(sets.size());
  std::vector<std::vector<int32_t>> chains;
  // The reverse of candidates: for each chain, the waiting groups that hold it as a candidate.
  // With sets {A,B}, {A} and {B}, the first opens chain 0 and both others become interested; {A}
  // joins, which rules the chain out for {B}, so {B} opens chain 1.
  std::vector<std::vector<int32_t>> interested;
  std::vector<std::vector<int32_t>> candidates(static_cast<size_t>(count));
  std::vector<char> assigned(static_cast<size_t>(count), 0);
  std::vector<int32_t> working(static_cast<size_t>(count));
  for (int32_t g = 0; g < count; ++g) working[static_cast<size_t>(g)] = g;
  auto allComparable = [&](int32_t chain, int32_t g) {
    for (int32_t m : chains[static_cast<size_t>(chain)]) {
      if (!comparable(sets[static_cast<size_t>(m)], sets[static_cast<size_t>(g)])) return false;
    }
    return true;
  };
  while (!working.empty()) {
    // The group with the fewest chains to choose from is placed first; on a tie the one earlier in
    // working wins.
    size_t pick = 0;
    for (size_t w = 1; w < working.size(); ++w) {
      if (candidates[static_cast<size_t>(working[w])].size() <
          candidates[static_cast<size_t>(working[pick])].size()) {
        pick = w;
      }
    }
    const int32_t g = working[pick];
    working.erase(working.begin() + static_cast<std::ptrdiff_t>(pick));
    const auto& mine = candidates[static_cast<size_t>(g)];
    int32_t join = -1;
    for (int32_t chain : mine) {
      if (!allComparable(chain, g)) continue;
      if (join < 0 || chains[static_cast<size_t>(chain)].size() <
                          chains[static_cast<size_t>(join)].size()) {
        join = chain;
      }
    }
    if (join < 0) {
      // A chain of its own; the groups still waiting that could join it take it as a candidate.
      const auto chain = static_cast<int32_t>(chains.size());
      chains.push_back({g});
      interested.emplace_back();
      for (int32_t h : working) {
        if (comparable(sets[static_cast<size_t>(h)], sets[static_cast<size_t>(g)])) {
          candidates[static_cast<size_t>(h)].push_back(chain);
          interested.back().push_back(h);
        }
      }
      assigned[static_cast<size_t>(g)] = 1;
      candidates[static_cast<size_t>(g)].clear();
      continue;
    }
    chains[static_cast<size_t>(join)].push_back(g);
    assigned[static_cast<size_t>(g)] = 1;
    candidates[static_cast<size_t>(g)].clear();
    // The new member narrows the chain, so waiting groups not comparable with it lose the chain as
    // a candidate. This keeps each candidate chain comparable in all its members, and keeps the
    // candidate counts used for the next pick right.
    auto& waiting = interested[static_cast<size_t>(join)];
    std::vector<int32_t> kept;
    for (int32_t h : waiting) {
      if (assigned[static_cast<size_t>(h)] != 0) continue;
      if (comparable(sets[static_cast<size_t>(h)], sets[static_cast<size_t>(g)])) {
        kept.push_back(h);
        continue;
      }
      auto& theirs = candidates[static_cast<size_t>(h)];
      theirs.erase(std::remove(theirs.begin(), theirs.end(), join), theirs.end());
    }
    waiting = kept;
  }
  return chains;
}

}  // namespace

int32_t vh_count_list(const AggregationGroup* group) {
  int32_t n = 0;
  for (const AggregationDimension* d = group->dimensions; d != nullptr; d = d->nextDimension) ++n;
  return n;
}

AggregationDimension* vh_aggregation_key_dimension(const AggregationPath* path, int32_t part) {
  // Key masks name dimensions from the last one (bit 0) back to the first.
  const int32_t n = vh_count_list(path->group);
  // The cast matters because a mask of bit 31 is stored as a negative number. With n = 3, key mask
  // 100 has two trailing zeros and gives j = 0, the first dimension. The part must lie below
  // keyCount, as the slots after it are zero and name no dimension.
  const int32_t j = n - 1 - std::countr_zero(static_cast<uint32_t>(path->keyOrder[part]));
  AggregationDimension* d = path->group->dimensions;
  for (int32_t k = 0; k < j && d != nullptr; ++k) d = d->nextDimension;
  return d;
}

const FieldDefinition* vh_aggregation_key_field(const AggregationPath* path, int32_t part) {
  const AggregationDimension* d = vh_aggregation_key_dimension(path, part);
  return d != nullptr ? d->field : nullptr;
}

// Fills the slots from the back with the dimensions each entry has and the next one lacks, so that
// every entry's keys are the leading keys of the order. Masks 111, 110, 100, 000 give 100, 010,
// 001, and entry 110 uses the first two. This needs each mask to contain the next.
void vh_aggregation_key_order(AggregationPath* path, int32_t n) {
  path->keyOrder = zeroedArray<int32_t>(n);
  int32_t* slots = path->keyOrder;
  int32_t i = 0;
  for (int32_t j = 0; j < path->entryCount; ++j) {
    const uint32_t next = j + 1 < path->entryCount ? path->entries[j + 1].mask : 0;
    const uint32_t differ = path->entries[j].mask ^ next;
    for (int32_t bit = 0; bit < n && i < n; ++bit) {
      if ((differ >> bit & 1U) != 0) slots[n - 1 - i++] = static_cast<int32_t>(1U << bit);
    }
  }
  // When the largest mask lacks some dimensions, only the back slots are filled and must move to
  // the front: with n = 3 and masks 011, 001 the slots 0, 001, 010 become 001, 010, 0.
  for (int32_t m = 0; m < i; ++m) slots[m] = slots[n - i + m];
  for (int32_t m = i; m < n; ++m) slots[m] = 0;
}

AggregationPathSet* vh_aggregation_rollup_paths(AggregationGroup* group) {
  const int32_t n = vh_count_list(group);
  if (n < 1 || n > 32) vhinterr("vhAggregationApplication", 1);
  AggregationPathSet* set = newPathSet(1);
  AggregationPath* path = &set->paths[0];
  makeEntries(path, n + 1);
  path->group = group;
  path->keyCount = n;
  // 64 bits are needed because n may be 32, and shifting a 32-bit value by 32 is undefined.
  const uint64_t all = (uint64_t{1} << n) - 1;
  for (int32_t i = 0; i <= n; ++i) {
    // Bits n - 1 down to i.
    path->entries[i].mask = static_cast<uint32_t>(all & ~((uint64_t{1} << i) - 1));
  }
  vh_aggregation_key_order(path, n);
  return set;
}

AggregationPathSet* vh_cube_paths(AggregationGroup* group) {
  const int32_t n = vh_count_list(group);
  if (n < 0 || n > 32) vhinterr("vhCubePaths", 1);
  // Subsets and chains grow by one dimension per round, each chain nested from small to large and
  // each subset in one chain. Dimensions A and B end as the chains (none, A, AB) and (B), so two
  // paths serve four groupings.
  std::vector<uint32_t> subsets{0};
  std::vector<char> taken{1};
  std::vector<std::vector<int32_t>> chains{{0}};
  for (int32_t a = 1; a <= n; ++a) {
    const auto m = static_cast<int32_t>(subsets.size());
    // Going backwards mirrors the list: subset i with the new dimension added lands at index 2 * m
    // - 1 - i, the formula used below to find it.
    for (int32_t i = m - 1; i >= 0; --i) {
      subsets.push_back(subsets[static_cast<size_t>(i)] | 1U << (a - 1));
      taken.push_back(0);
    }
    // Chains added in this round already contain the new dimension, so the loop must not reach
    // them.
    const size_t before = chains.size();
    for (size_t c = 0; c < before; ++c) {
      std::vector<int32_t> fresh;
      const std::vector<int32_t> old = chains[c];
      // The chain is extended by its largest subset plus the new dimension; the copies of its
      // smaller subsets form a fresh chain. For chain 0, 1 with m = 2, last is 3 - 1 = 2 and the
      // fresh chain is 3.
      const int32_t last = 2 * m - 1 - old.back();
      chains[c].push_back(last);
      taken[static_cast<size_t>(last)] = 1;
      for (size_t e = 0; e + 1 < old.size(); ++e) {
        const int32_t copy = 2 * m - 1 - old[e];
        if (taken[static_cast<size_t>(copy)] == 0) fresh.push_back(copy);
      }
      if (!fresh.empty()) chains.push_back(fresh);
    }
  }
  AggregationPathSet* set = newPathSet(static_cast<int32_t>(chains.size()));
  for (size_t c = 0; c < chains.size(); ++c) {
    std::vector<uint32_t> members;
    for (int32_t index : chains[c]) members.push_back(subsets[static_cast<size_t>(index)]);
    chainToPath(members, group, n, &set->paths[c]);
  }
  return set;
}

// Gives equal dimensions of different groups one number, so that sets of groups can be compared as
// bits. Groups (A, B) and (A, C) get 0, 1 and 0, 2, and the answer is 3.
int32_t vh_aggregation_number_dimensions(AggregationGroup* firstGroup) {
  struct Numbered {
    AggregationDimension* dimension;
    const AggregationGroup* group;
  };
  std::vector<Numbered> seen;
  int32_t next = 0;
  for (AggregationGroup* g = firstGroup; g != nullptr; g = g->nextGroup) {
    for (AggregationDimension* d = g->dimensions; d != nullptr; d = d->nextDimension) {
      int32_t number = -1;
      for (const Numbered& s : seen) {
        if (s.dimension == d) vhinterr("vhSubcubePaths", 2);
        if (number < 0 && s.group != g && s.dimension->field == d->field &&
            sameHierarchies(s.dimension->hierarchies, d->hierarchies)) {
          number = s.dimension->dimensionNumber;
        }
      }
      d->dimensionNumber = number >= 0 ? number : next++;
      seen.push_back({d, g});
    }
  }
  return next;
}

AggregationPathSet* vh_subcube_paths(AggregationGroup* firstGroup) {
  std::vector<AggregationGroup*> groups;
  std::vector<uint64_t> sets;
  bool representable = true;
  for (AggregationGroup* g = firstGroup; g != nullptr; g = g->nextGroup) {
    uint64_t set = 0;
    for (const AggregationDimension* d = g->dimensions; d != nullptr; d = d->nextDimension) {
      if (d->dimensionNumber > 63) {
        // A number above 63 has no bit in the set, so sets can no longer be compared and every
        // group gets a path of its own.
        representable = false;
      } else {
        set |= uint64_t{1} << d->dimensionNumber;
      }
    }
    groups.push_back(g);
    sets.push_back(set);
  }
  std::vector<std::vector<int32_t>> chains;
  if (representable) {
    chains = coverGroups(sets);
  } else {
    for (size_t g = 0; g < groups.size(); ++g) chains.push_back({static_cast<int32_t>(g)});
  }
  for (auto& chain : chains) {
    // Chains list groups in the order they joined. The one with the most dimensions must come
    // first, because it supplies the path's keys and the other members' masks are positions within
    // it.
    std::stable_sort(chain.begin(), chain.end(), [&](int32_t a, int32_t b) {
      return vh_count_list(groups[static_cast<size_t>(a)]) >
             vh_count_list(groups[static_cast<size_t>(b)]);
    });
  }
  AggregationPathSet* result = newPathSet(static_cast<int32_t>(chains.size()));
  for (size_t c = 0; c < chains.size(); ++c) {
    AggregationPath* path = &result->paths[c];
    AggregationGroup* head = groups[static_cast<size_t>(chains[c][0])];
    const int32_t n = vh_count_list(head);
    makeEntries(path, static_cast<int32_t>(chains[c].size()));
    path->group = head;
    path->keyCount = n;
    for (size_t e = 0; e < chains[c].size(); ++e) {
      const AggregationGroup* member = groups[static_cast<size_t>(chains[c][e])];
      uint32_t mask = 0;
      for (const AggregationDimension* d = member->dimensions; d != nullptr; d = d->nextDimension) {
        int32_t p = 0;
        const AggregationDimension* h = head->dimensions;
        while (h != nullptr && h->dimensionNumber != d->dimensionNumber) {
          h = h->nextDimension;
          ++p;
        }
        if (h == nullptr) vhinterr("vhSubcubePaths", 1);
        // Members may list their dimensions in another order than the head: for head (A, B, C),
        // member (C, A) sets bit 0 for C and bit 2 for A, giving 101.
        mask |= 1U << (n - 1 - p);
      }
      path->entries[e].mask = mask;
      path->entries[e].groupNumber = member->groupNumber;
    }
    vh_aggregation_key_order(path, n);
  }
  return result;
}

void vh_aggregation_memory_split(int64_t taskMemory, int64_t mostMemory, int64_t ioBuffers,
                                 AggregationMemoryPlan* plan) {
  const int64_t m = taskMemory;
  const int64_t half = ioBuffers / 2;
  int64_t buffers = half;
  int64_t aggregation = std::max<int64_t>(m - buffers, 0);
  // With 30 MiB of task memory and 40 MiB of I/O buffers, half the buffers would leave only 10
  // MiB, so they drop to a quarter and 20 MiB remain.
  if (aggregation < kPathUnit) {
    buffers = half / 2;
    aggregation = std::max<int64_t>(m - buffers, 0);
  }
  // With 16 MiB of each, a quarter leaves 12 MiB, still under one unit. The 4 MiB of buffers then
  // shrink by 16 / 24 to about 2.7 MiB, leaving about 13.3 MiB.
  if (aggregation < kPathUnit) {
    // The buffers give way in proportion: the aggregation keeps a positive share of M.
    buffers = static_cast<int64_t>(static_cast<double>(buffers) *
                                   (static_cast<double>(m) / static_cast<double>(buffers + kPathUnit)));
    aggregation = m - buffers;
  }
  plan->taskMemory = m;
  plan->aggregationMemory = aggregation;
  plan->mostMemory = mostMemory;
  // No buffer allotment: the buffers keep all of it.
  plan->bufferRatio = half > 0 ? static_cast<double>(buffers) / static_cast<double>(half) : 1.0;
}

void vh_aggregation_memory_plan(AggregationMemoryPlan* plan) {
  const int64_t aggregation = plan->aggregationMemory;
  // Without aggregation memory no path can be held: the aggregation cannot run.
  if (aggregation <= 0) vhperr_raise(kMsgNoAggregationMemory, 1024, 0);
  // Shrinks below 20 MiB when memory is short, so that at least one path fits: 12 MiB gives one
  // path, 50 MiB gives two. It is a divisor below and must be positive.
  const int64_t unit = std::min(aggregation, kPathUnit);
  plan->pathMemoryUnit = unit;
  plan->pathsPerPass = static_cast<int32_t>(std::min<int64_t>(aggregation / unit, kMostPathsPerPass));
  // Dividing by the ratio undoes the cut made in vh_aggregation_memory_split, so the most memory
  // is reckoned with uncut buffers.
  const int64_t bufferShare =
      plan->bufferRatio > 0
          ? static_cast<int64_t>(static_cast<double>(plan->taskMemory - aggregation) / plan->bufferRatio)
          : 0;
  // Can be zero or negative when the buffers take nearly everything; the clamp still grants one
  // path.
  const int64_t most = (plan->mostMemory - bufferShare) / unit;
  plan->pathsPerPassAtMost = static_cast<int32_t>(std::clamp<int64_t>(most, 1, kMostPathsPerPass));
}

AggregationPass* vh_aggregation_split_passes(AggregationPathSet* paths,
                                             const AggregationMemoryPlan* plan) {
  AggregationPass* first = nullptr;
  AggregationPass** link = &first;
  int32_t passes = 0;
  for (int32_t at = 0; at < paths->pathCount;) {
    auto* pass = zeroedArray<AggregationPass>(1);
    pass->paths = paths;
    pass->firstPath = at;
    pass->pathCount = std::min(std::max(plan->pathsPerPass, 1), paths->pathCount - at);
    pass->pathMemoryUnit = plan->pathMemoryUnit;
    // A shorter last pass gives each path more: 7 paths at 3 per pass and 60 MiB make passes of 3,
    // 3 and 1 with 20, 20 and 60 MiB per path.
    pass->memoryPerPath = plan->aggregationMemory / pass->pathCount;
    pass->bufferRatio = plan->bufferRatio;
    at += pass->pathCount;
    *link = pass;
    link = &pass->next;
    ++passes;
  }
  if (passes > 1) {
    const int32_t atMost = std::max(plan->pathsPerPassAtMost, 1);
    // The number of passes, rounded up, that the most memory would need: 7 paths at 4 per pass
    // make 2.
    const int32_t k = std::max((paths->pathCount + atMost - 1) / atMost, 1);
    // Neither memory function here sets rereadable, so the caller has to. With k = 1 more memory
    // alone would have sufficed, hence the memory message; otherwise the dimension set itself is
    // too big.
    if (plan->rereadable == 0) {
      vhperr_raise(k == 1 ? kMsgNoAggregationMemory : kMsgDimensionSetTooBig, 1024, 0);
    }
    if (k < passes) vhpfwarn(kMsgMoreAggregationMemory, 0);
  }
  return first;
}

AggregationPass* vh_aggregation_plan(DimensionSet* set, const AggregationMemoryPlan* plan) {
  AggregationGroup* group = set->groups;
  int32_t kind = set->aggregationKind;
  // vh_count_list cannot take a null group, and the rollup raises an error without dimensions, so
  // both cases go the subcube way. A null group ends there with no paths and a null list of
  // passes.
  if (group == nullptr || vh_count_list(group) == 0) kind = kDimensionSetSubcube;
  AggregationPathSet* paths = nullptr;
  switch (kind) {
    case kDimensionSetCube:
      paths = vh_cube_paths(group);
      break;
    case kDimensionSetSubcube:
      // Must come first: vh_subcube_paths builds its sets and finds key positions from these
      // numbers.
      vh_aggregation_number_dimensions(group);
      paths = vh_subcube_paths(group);
      break;
    case kDimensionSetRollup:
      paths = vh_aggregation_rollup_paths(group);
      break;
    default:
      vhinterr("vhAggregationApplication", 2);
  }
  return vh_aggregation_split_passes(paths, plan);
}
