// The planning trace: the decisions of the sort, merge and join planning written to the trace
// file when the category TLV_TRACE_PLANNING has a level of at least 1. The value ids are a fixed
// contract with the tools that decode trace files.
#pragma once

#include <cstdint>

struct MergePassPlan;
struct SortMemoryPlan;
struct SortworkSet;

// The sort strategy of a plan: kind (0 not specified, 1 in place, 2 two-level), where it runs
// (1 internal, 2 external), the distribution (0 or 1) and the logic (1 standard parallel, 10
// the engine's own).
struct SortStrategy {
  int32_t kind;
  int32_t location;
  int32_t distribution;
  int32_t logic;
};

// The plan a join makes when it chooses its small side.
struct JoinPlan {
  uint64_t sizes[3];
  int32_t flags[7];
  int32_t dataTypes[2];
  int32_t counts[2];
  int32_t flag16;
  double ratios[2];
};

void vhtrace_plan_sort(const SortMemoryPlan* plan, const SortStrategy* strategy);
// The memory plan of a parallel phase-1 try (no strategy): written only while planning tracing
// is on.
void vhtrace_memory_plan(const SortMemoryPlan* plan, const void* second);
void vhtrace_plan_merge(const MergePassPlan* pass, const SortMemoryPlan* plan,
                        const SortworkSet* sortwork);
void vhtrace_plan_join(const JoinPlan* plan);
void vhtrace_plan_merge_retry(int32_t first, int32_t second, int32_t third);
// The name of an engine data type code for the join plan; "UNKNOWN" for 27 and above.
const char* vhtrace_data_type_name(int32_t code);
