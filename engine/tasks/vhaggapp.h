// Planning of an aggregate task: the grouping sets of its dimension set covered by chains (one
// sort order serves a chain of nested grouping sets, by control breaks), the memory split
// between the I/O buffers and the aggregation, and the cut of the chains into passes that each
// fit into memory at once.
//
// A path's masks index the dimension list of its group: bit n - 1 - j stands for the j-th
// dimension of a group of n. Every entry's mask is a subset of the one before it and the first
// popcount(mask) keys of the key order are exactly its bits.
#pragma once

#include <cstdint>

#include "engine/definitions/AggregationDefinitions.h"

struct AggregationPathEntry {
  uint32_t mask;
  int32_t groupNumber;   // the entry's group for SUBCUBE, 0 for CUBE and ROLLUP
};

struct AggregationPath {
  AggregationPathEntry* entries;  // largest grouping set first
  int32_t entryCount;
  int32_t keyCount;
  int32_t* keyOrder;              // single-bit masks, most significant key first
  AggregationGroup* group;
};

struct AggregationPathSet {
  int32_t pathCount;
  AggregationPath* paths;
};

// The memory figures of one plan.
struct AggregationMemoryPlan {
  int32_t inputCount;
  int32_t outputCount;
  int32_t rereadable;          // 1: every pass may read the inputs again
  double memoryLimit;          // the task's limit, 0 or less: none
  int64_t taskMemory;          // M, the task's memory from the engine's plan
  int64_t aggregationMemory;
  int64_t mostMemory;          // what the plan could give without the task's limit
  double bufferRatio;          // share of the full buffer allotment the buffers keep
  int64_t pathMemoryUnit;
  int32_t pathsPerPass;
  int32_t pathsPerPassAtMost;  // paths one pass could hold with the most memory
};

// One pass: a run of consecutive paths of the set.
struct AggregationPass {
  AggregationPathSet* paths;
  int32_t firstPath;
  int32_t pathCount;
  int64_t pathMemoryUnit;
  int64_t memoryPerPath;
  double bufferRatio;
  AggregationPass* next;
};

// The dimension count of a group.
int32_t vh_count_list(const AggregationGroup* group);

// The dimension that the path's key part (0: most significant) stands for, or none.
AggregationDimension* vh_aggregation_key_dimension(const AggregationPath* path, int32_t part);

// The field of the dimension that the path's key part (0: most significant) compares, or none.
const FieldDefinition* vh_aggregation_key_field(const AggregationPath* path, int32_t part);

// Fills the path's key order (n slots) from its entries: the bits dropped from one entry to the
// next, the last dropped first, the earlier dimension first within one step.
void vh_aggregation_key_order(AggregationPath* path, int32_t n);

// ROLLUP: one path of n + 1 entries, each keeping one dimension fewer from the end.
AggregationPathSet* vh_aggregation_rollup_paths(AggregationGroup* group);

// CUBE: a symmetric chain decomposition of every subset of the group's dimensions.
AggregationPathSet* vh_cube_paths(AggregationGroup* group);

// Numbers the dimensions of the groups of a SUBCUBE: equal fields with equal hierarchy lists
// share a number. Answers the count of distinct numbers.
int32_t vh_aggregation_number_dimensions(AggregationGroup* firstGroup);

// SUBCUBE: the groups covered by chains of comparable grouping sets (numbered first).
AggregationPathSet* vh_subcube_paths(AggregationGroup* firstGroup);

// The memory split: of the task's memory M (at most the most memory) the buffers keep half of
// their full allotment ioBuffers, or less while the aggregation would get under 20 MiB.
void vh_aggregation_memory_split(int64_t taskMemory, int64_t mostMemory, int64_t ioBuffers,
                                 AggregationMemoryPlan* plan);

// The pass sizing of a split plan: the path memory unit and the paths per pass, with the task's
// memory and with the most memory. Message 2217 when the split leaves no aggregation memory.
void vh_aggregation_memory_plan(AggregationMemoryPlan* plan);

// Cuts the paths into passes of at most pathsPerPass paths, in plan order. When more than one
// pass results: inputs that cannot be read again end the run with 2217 (one pass would do with
// the most memory) or 2285; else performance warning 2745 when the most memory needs fewer passes.
AggregationPass* vh_aggregation_split_passes(AggregationPathSet* paths,
                                             const AggregationMemoryPlan* plan);

// Plans the dimension set (its first group without dimensions plans it as SUBCUBE) and cuts the
// paths into passes by the plan, which must be sized.
AggregationPass* vh_aggregation_plan(DimensionSet* set, const AggregationMemoryPlan* plan);
