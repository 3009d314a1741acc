// vhHierarchyProcessing: the expansion of records across the hierarchy levels of their aggregation dimensions: a
// record's dimension values are matched against the leaves of each dimension's hierarchy trees,
// and the record is handed out once per combination of the kept elements above the matched
// leaves, like an odometer whose first dimension turns fastest. Each expanded record carries, per
// dimension, the element whose value replaces the field's (none at the leaf level and for the
// orphan and all-values elements, which keep the record's own value) and, for the dimensions
// that write them, the elements' level numbers. A date/time dimension keeps the record's value
// throughout: its elements above the leaves are told apart by their numbers, and the path's
// output writes such an element's value as the dimension's label.
//
// Values are taken in their comparison form (vhhrytree.h); the trees are built when a dimension
// is set up, and nothing is allocated per record.
#pragma once

#include <cstdint>

#include "engine/definitions/AggregationDefinitions.h"
#include "engine/tasks/vhaggapp.h"
#include "engine/tasks/vhhrytree.h"

// One hierarchy of a dimension (or its all level).
struct HierarchyLevel {
  OrphanHandling orphan;
  CountedText hierarchyName;
  HierarchyTree* tree;               // none for the all level
  HierarchyPathElement* first;       // the record's first element on this level, or none
  HierarchyPathElement* allElement;  // the all level's single element
};

struct HierarchyDimension {
  CountedText fieldName;             // for message 2489
  int32_t valueClass;
  HierarchyNodeOperations* operations;  // numbers and dates/times: their forms (vhhrynode.h)
  HierarchyLevel* levels;
  int32_t levelCount;
  int32_t writesLevelNumbers;        // 1 with an all level or an orphan element, and for a
                                     // date/time dimension (its elements above the leaves are
                                     // told apart by their numbers)
  HierarchyValue value;              // the record's value in comparison form
  int32_t valuePresent;              // 0: a null value, which matches no leaf
  int32_t firstLevel;                // the first level with an element, -1 none
  int32_t currentLevel;
  HierarchyPathElement* current;
  // A date/time dimension: its elements above the leaves by number, from datetimeFirst on
  // (datetimeCount of them), whose values its label writes.
  HierarchyPathElement** datetimeElements;
  int32_t datetimeFirst;
  int32_t datetimeCount;
};

struct HierarchyProcessing {
  HierarchyDimension** dimensions;
  int32_t count;
  int32_t state;                     // 0 a record taken, 1 expanding, 2 no record
  int32_t advanced;                  // the dimension that moved last
  int16_t* levelNumbers;             // per dimension, its current element's number
};

// A dimension of the field (its name and value class, and for numbers and dates/times its node
// operations) set up over its resolved hierarchy references (vh_hierarchy_dimension_set_up).
HierarchyDimension* vh_hierarchy_dimension_new(const CountedText& fieldName, int32_t valueClass,
                                               HierarchyReference* references,
                                               int32_t needsAllLevel,
                                               HierarchyNodeOperations* operations = nullptr);

// The dimension's levels: one per hierarchy in the order named, its tree built (positions from
// 1) and, when the path rolls the dimension up and no hierarchy keeps orphans, an all level whose
// element's number is the level count; level numbers are written with an all level or an
// orphan element.
void vh_hierarchy_dimension_set_up(HierarchyDimension* dimension, HierarchyReference* references,
                                   int32_t needsAllLevel);

// The per-path state over its hierarchy dimensions, in key order; state 2.
HierarchyProcessing* vh_hierarchy_processing_new(HierarchyDimension** dimensions, int32_t count);

// Takes a record's dimension values (values[i] for dimension i; present[i] 0 for a null value):
// state 0. Always 1: a value is never refused here.
int vh_hierarchy_take_record(HierarchyProcessing* processing, const HierarchyValue* values,
                             const int32_t* present);

// The next combination of the record taken: 1 with each dimension's current element set and the
// level numbers written, 0 when the expansion is finished (state 2). A value that matches no
// leaf goes through the orphan element when its hierarchy keeps orphans, reported with 2489 (a
// warning) when it asks for reports; a dimension left without any level yields nothing.
int vh_hierarchy_next_record(HierarchyProcessing* processing);

// The value that replaces the dimension field's in the current combination, or none when the
// record keeps its own (the leaf level, the orphan element, the all level, a date/time
// dimension).
const HierarchyValue* vh_hierarchy_replacement(const HierarchyDimension* dimension);

// The replacing value in the field's form (a dimension with node operations), or none when the
// record keeps its own.
const unsigned char* vh_hierarchy_replacement_image(const HierarchyDimension* dimension);

// The longest record of the run's inputs as their records are read (0 before the run's records
// are set up): the length delimited text collated by a caller's routine is handed to it filled
// to (vh_hierarchy_delimited_routine_operations).
int32_t vh_hierarchy_longest_record();

// The processing of an aggregation path: a dimension, trees built, for every key part of the
// path whose dimension names hierarchies, in key order; dimensionOfPart[p] (keyCount slots) is
// the part's dimension or -1. None when no dimension of the path names a hierarchy. The tree
// checks end the run with their messages (vhhrytree.h). A number or date/time dimension gets its
// node operations where its field has them (none: the path's table refuses it).
HierarchyProcessing* vh_hierarchy_path_processing(const AggregationPath* path,
                                                  int32_t* dimensionOfPart);

// 1 when the dimension stands at the first element of the record's expansion (the combination
// through which a grouping set that drops the dimension counts the record once).
int vh_hierarchy_at_first(const HierarchyDimension* dimension);

// 1 for a dimension naming hierarchies whose records keep their own value through the expansion,
// its elements above the leaves written by its label: a date/time field (told apart by their
// numbers), a delimited field or text at a fixed place running to the record's end (whose width
// varies: the path's table keeps the element's text beside the record, and the record written
// is rebuilt at the element's length); 0 for any other.
int vh_hierarchy_labelled_dimension(const AggregationDimension* dimension);

// The place of such a dimension among the dimensions of the list (dimensions, in list order)
// that have a slot, from 0: its slot among a path's label values. A delimited dimension null
// when empty beside one naming hierarchies in the list has a slot too (the path writes its null
// as an empty value). -1 for any other dimension.
int32_t vh_hierarchy_label_index(const AggregationDimension* dimension,
                                 const AggregationDimension* dimensions);

// The field form of the element of a date/time dimension numbered number (an element above the
// leaves), or none when the number is none of its elements' (a leaf, an orphan element, 0).
const unsigned char* vh_hierarchy_datetime_image(const HierarchyDimension* dimension,
                                                 int32_t number);

// Releases the per-path state; the trees go with the run's memory.
void vh_hierarchy_processing_free(HierarchyProcessing* processing);
