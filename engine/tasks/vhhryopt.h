// vhHierarchyOptions: the checks of the hierarchies that aggregation dimensions name: a dimension's reference is
// resolved to its /HIERARCHY definition, the definition is processed once for the value class of
// the dimension field (its parents and children checked against the class, hierarchies that
// name each other refused), and the reference's pruning items and the dimension set's orphan
// items are checked. Findings are severity-32 messages at their places; the option validation
// ends the task with message 77 after every check ran.
#pragma once

#include <cstdint>

#include "engine/definitions/AggregationDefinitions.h"

// The hierarchies being processed, to find definitions that name each other.
struct HierarchyInProgress {
  HierarchyDefinition* definitions[64];
  int32_t count;
};

// 1 when the reference names a hierarchy (symbol kind 10; 2224 when none) whose definition is
// valid for the value class (0 character, 1 numeric, 2 date/time, 3 bit) and whose pruning items
// and orphan items are consistent: 2198 include and omit items mixed, 226 (a warning) a
// repeated item, which is dropped, 2284 two orphan items for its hierarchy. The first orphan item
// that names the hierarchy gives the reference its orphan handling.
int vh_hierarchy_resolve(HierarchyReference* reference, OrphanItem* orphanItems,
                         int32_t valueClass);

// A parsed parent or child value as the checks and the trees read it: a character or bit
// constant's bytes, a number's value, or (a field name) a reference to another hierarchy; data
// type -1 for a value in error.
HierarchyValue vh_hierarchy_value(const ValueSpec* spec);

// Processes a definition for the value class: its parents become HierarchyNodes, each parent
// and child checked (2209 a value of another class, 2211 a range in a character or bit
// hierarchy, 2195 a definition that names itself through its children); a child that names
// another hierarchy processes that one too. 1 when valid (the nodes are kept), else 0.
int vh_hierarchy_process(HierarchyDefinition* definition, int32_t valueClass,
                         HierarchyInProgress* inProgress);
