// vhHierarchyTree and vhHierarchyNodeOperations: the tree of a hierarchy as one aggregation
// dimension uses it, and the comparison of its values: the leaf paths from each leaf up
// to the root, checked (one root, every parent connected, no value twice, every leaf at the same
// depth), with the orphan element added when the dimension keeps orphan values, and pruned to the
// levels the dimension's pruning items keep.
//
// Values are compared in their comparison form by the dimension's value class: numbers by
// value, character values byte by byte as if padded with blanks to the longer one, bit values as
// if padded with zero bytes. A range holds the values from its low end to its high end. Numbers
// and dates/times of a dimension with node operations (vhhrynode.h) compare by their comparison
// forms where both values have one; a record's value with a form matches only elements with one.
// Text of a dimension collated by a sequence compares by its weights, while the tree is built
// as well (a parent and a child equal under the sequence are one value).
#pragma once

#include <cstdint>

#include "engine/definitions/AggregationDefinitions.h"

struct HierarchyNodeOperations;

// One element of a leaf path: a value or a range at its level (the root 1, the leaf the depth;
// the orphan element 0).
struct HierarchyPathElement {
  int32_t level;
  int32_t number;                // 0; the orphan element: the hierarchy's place among the
                                 // dimension's hierarchies (from 1)
  int32_t isRange;
  HierarchyValue value;          // the value, or the low end of a range
  HierarchyValue highValue;
  int32_t extraLevels;
  HierarchyPathElement* up;      // the element above it (none at the root)
  HierarchyPathElement* nextKept;  // the next kept element above it after pruning
  const unsigned char* image;    // with node operations: the value written into the field
};

struct HierarchyTree {
  HierarchyPathElement** paths;  // each leaf path by its leaf, in tree order
  HierarchyPathElement** starts; // each path's first kept element (none: the path keeps none)
  int32_t pathCount;
  HierarchyPathElement* orphan;  // the orphan element, or none
  int32_t depth;
  int32_t valueClass;
};

// Compares two values of the class: below 0, 0 or above 0. Values with forms of operations
// that collate by a caller's routine compare by the routine (vh_hierarchy_form_order).
int vh_hierarchy_compare(const HierarchyValue& a, const HierarchyValue& b, int32_t valueClass,
                         const HierarchyNodeOperations* operations = nullptr);

// 1 when value matches the element: equal to its value, or inside its range (compared so).
int vh_hierarchy_matches(const HierarchyPathElement* element, const HierarchyValue& value,
                         int32_t valueClass, const HierarchyNodeOperations* operations = nullptr);

// Builds the tree of a resolved, processed hierarchy reference for a dimension of the value
// class (0 character, 1 numeric, 2 date/time, 3 bit); position is the reference's place among the
// dimension's hierarchies, from 1. Ends the run (severity 1024) with 2216 a range whose low end
// is above its high end, 2210 a parent equal to one of its children, 2206 no single root, 2219
// values that overlap in different places (of a date/time dimension, ranges with ranges and
// values with values), 2228 a parent the root does not lead to, 2396 leaves at different depths.
// With operations (the dimension's, vhhrynode.h) every element gets its comparison forms and its
// field form, an element above the leaves whose value overflows the field warns 2393 once, and
// the elements above the leaves of a date/time dimension are numbered from the operations' next
// number on (more than 65535 numbers: internal error). A date/time dimension without operations
// stops as not built.
HierarchyTree* vh_hierarchy_tree_build(HierarchyReference* reference, int32_t valueClass,
                                       int32_t position,
                                       HierarchyNodeOperations* operations = nullptr);

// The levels the pruning items keep, as a mask over levels 1 .. depth (bit i - 1 for level i).
uint64_t vh_hierarchy_kept_levels(const PruneItem* items, int32_t depth);
