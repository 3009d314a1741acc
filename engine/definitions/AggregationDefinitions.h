// The aggregation part of a task as the task-language actions leave it and the option checks
// resolve it: dimension sets of kind CUBE, SUBCUBE or ROLLUP over a list of aggregation groups,
// each a list of dimensions (fields, with the hierarchies they name and their pruned levels), the
// labels of the all-values rows and the handling of orphan values; the hierarchies of parent and
// child values; and the /GROUPBY reference that names the set driving the task.
//
// The statements keep names as written (NameReference, or the lexer's chain of name parts for a
// qualified name); the option checks replace the references by what they name and set the
// resolution states. Every record comes from the invocation's permanent area.
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

struct FieldDefinition;
struct ValueSpec;

// Dimension-set kinds.
constexpr int32_t kDimensionSetCube = 1;
constexpr int32_t kDimensionSetSubcube = 2;
constexpr int32_t kDimensionSetRollup = 3;

// Symbol kinds of the aggregation names.
constexpr int32_t kSymbolDimensionSet = 9;
constexpr int32_t kSymbolHierarchy = 10;
constexpr int32_t kSymbolAggregationGroup = 11;

// A pruned level of a hierarchy reference: INCLUDE or OMIT of a level number, or of a level
// counted from the root or the leaves.
constexpr int32_t kPruneFromRoot = 0;
constexpr int32_t kPruneFromLeaf = 1;
constexpr int32_t kPruneLevel = 2;
struct PruneItem {
  int32_t include;         // 1 INCLUDE, 0 OMIT
  int32_t levelKind;       // kPrune...
  int32_t level;           // the level number, or the signed offset from ROOT or LEAF
  TextPosition itemLocation;
  PruneItem* nextPruneItem;
};

// The pruning items of a dimension's hierarchy as the tree checks read them.
using PruningOption = PruneItem;

// How a dimension treats values that no leaf of its hierarchy matches.
struct OrphanHandling {
  int32_t include;         // 1 aggregated through the orphan element, 0 dropped
  int32_t warn;            // 1 message 2489 for such a value
};

// A hierarchy a dimension names, with its pruning items.
struct HierarchyReference {
  void* hierarchyName;     // the NameReference; the HierarchyDefinition once resolved
  PruneItem* pruneItems;
  HierarchyReference* nextHierarchy;
  int32_t resolutionState; // 0 not yet, 1 resolved, 2 not found
  TextPosition hierarchyLocation;
  OrphanHandling* orphanHandling;
  void* tree;              // the hierarchy's tree for this dimension, made by the run set-up
};

struct AggregationDimension {
  FieldDefinition* field;              // the resolved field
  HierarchyReference* hierarchies;
  int32_t dimensionNumber;             // numbered across the groups of a SUBCUBE
  AggregationDimension* nextDimension;
  void* fieldReference;                // the field as written (NameReference or qualified name)
  TextPosition fieldLocation;
  int32_t fieldCheckState;             // 0 not checked, 1 valid, 2 failed
  ValueSpec* label;                    // the label of the rows that drop the dimension
};
using Dimension = AggregationDimension;

struct AggregationGroup {
  int32_t checkState;                  // 0 not checked, 1 valid, 2 failed
  int32_t groupNumber;                 // 1 for the first group of the list, counting up
  AggregationDimension* dimensions;
  AggregationGroup* nextGroup;
  CountedText name;                    // a SUBCUBE group's name, empty when unnamed
  TextPosition nameLocation;
  int32_t ordinal;                     // 1-based place in a named set, set by the statement
};
using DimensionGroup = AggregationGroup;

// ALLVALUELABELS: the label of a dimension field.
struct LabelItem {
  void* field;                         // NameReference or qualified name
  TextPosition fieldLocation;
  ValueSpec* label;
  TextPosition labelLocation;
  int32_t state;                       // 0 not checked, 1 used, 2 failed
  LabelItem* nextLabelItem;
};

// ORPHANVALUES: the orphan handling of the dimensions that name a hierarchy.
struct OrphanItem {
  void* hierarchyName;                 // NameReference, null when in error
  int32_t resolutionState;
  TextPosition itemLocation;
  int32_t include;                     // 1 INCLUDE, 0 OMIT
  int32_t warn;                        // 1 WARN, 0 NOWARN
  OrphanItem* nextOrphanItem;
};

// The orphan items of a set as the hierarchy checks read them.
using OrphanOption = OrphanItem;

struct DimensionSet {
  int32_t aggregationKind;             // kDimensionSet..., 0 when the kind was in error
  AggregationGroup* groups;
  CountedText name;
  TextPosition nameLocation;
  LabelItem* labelItems;
  OrphanItem* orphanItems;
  DimensionSet* nextDimensionSet;
};

// /HIERARCHY: parents, each with its children (single values or LOW ... HIGH ranges).
struct HierarchyChild;
struct HierarchyParent {
  ValueSpec* value;                    // a constant (value kind 1, no node when in error)
  HierarchyChild* children;
  HierarchyParent* nextParent;
};

constexpr int32_t kHierarchyChildValue = 1;
constexpr int32_t kHierarchyChildRange = 2;
struct HierarchyChild {
  int32_t childKind;                   // kHierarchyChild...
  ValueSpec* value;                    // the value, or the low end of a range
  ValueSpec* highValue;
  int32_t skipLevels;
  HierarchyChild* nextChild;
};

// A parent or child value as the hierarchy checks read it: the bytes of a constant with its
// data type, or a reference to another hierarchy whose paths graft below the parent.
struct HierarchyValue {
  const void* bytes;                   // a character or bit value; a number's packed decimal
                                       // (type 6) or text (type 16) as written
  int32_t length;
  double number;                       // a numeric value
  int32_t dataType;                    // the engine type of the constant
  int32_t referenceFlag;               // 1: the item names another hierarchy
  void* reference;                     // its NameReference, then its HierarchyDefinition
  TextPosition location;
  const unsigned char* form;           // the comparison form, where the dimension has one
  int32_t formLength;
};

// A processed parent: its value and its children.
struct HierarchyNode {
  HierarchyValue value;
  HierarchyChild* children;            // the parsed children, in written order
  int32_t notConnected;                // used while a tree is built
  HierarchyNode* next;
};

struct HierarchyDefinition {
  CountedText name;
  TextPosition nameLocation;
  HierarchyParent* parents;
  void* tree;                          // the HierarchyTree, made when the hierarchy is built
  HierarchyDefinition* nextHierarchyDefinition;
  HierarchyNode* nodes;                // the processed parents; none until processed or failed
  int32_t processState;                // 0 not processed, 1 valid, 2 failed
  int32_t valueClass;                  // the value class it was processed for
};

// /GROUPBY: the dimension set that drives a multi-level aggregate task.
struct GroupBySpec {
  void* dimensionSetName;              // NameReference; the DimensionSet once resolved
  int32_t resolutionState;             // 0 not yet, 1 resolved, 2 failed
  TextPosition dimensionSetLocation;
  int32_t preaggregated;               // 1 PREAGGREGATED
};
