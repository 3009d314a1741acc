// The aggregation part of a task as the task-language actions leave it and the option checks
// resolve it: a dimension set of kind CUBE, SUBCUBE or ROLLUP over a list of aggregation groups,
// each a list of dimensions (fields, with the hierarchies they name).
#pragma once

#include <cstdint>

struct FieldDefinition;

// Dimension-set kinds.
constexpr int32_t kDimensionSetCube = 1;
constexpr int32_t kDimensionSetSubcube = 2;
constexpr int32_t kDimensionSetRollup = 3;

// A hierarchy a dimension names, with its pruning options (none: not pruned).
struct HierarchyReference {
  void* hierarchy;
  void* pruningOptions;
  HierarchyReference* next;
};

struct AggregationDimension {
  FieldDefinition* field;              // the resolved field
  HierarchyReference* hierarchies;
  int32_t dimensionNumber;             // numbered across the groups of a SUBCUBE
  AggregationDimension* next;
};

struct AggregationGroup {
  int32_t checkState;                  // 0 not checked, 1 valid, 2 failed
  int32_t groupNumber;                 // 1 for the first group of the list, counting up
  AggregationDimension* dimensions;
  AggregationGroup* next;
};

struct DimensionSet {
  int32_t kind;                        // kDimensionSet...
  AggregationGroup* groups;
};
