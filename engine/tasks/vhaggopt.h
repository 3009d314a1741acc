// vhAggregationOptions: the aggregation options of a task, checked before it runs: the /GROUPBY reference resolved to
// its dimension set, every aggregation group of the set checked (its dimensions' fields,
// duplicate dimensions and hierarchies, the dimension limit, the labels of the all-values rows),
// and the options a multi-level aggregate task cannot have refused. Every finding is a
// severity-32 message at its place; the option validation ends the task with message 77 once
// every check has run.
#pragma once

#include <cstdint>

#include "engine/definitions/AggregationDefinitions.h"

struct TaskDefinition;
struct FieldResolutionContext;
struct InputEntry;
struct KeyDefinition;
struct SummaryFieldEntry;
struct ValueSpec;

// The dimension limits of a group: 16 for CUBE (every subset is a grouping set), 32 otherwise.
constexpr int32_t kCubeDimensionLimit = 16;
constexpr int32_t kDimensionLimit = 32;

// Resolves the task's /GROUPBY reference once (symbol kind 9; 2278 when the set is not
// defined: state 2) and checks its groups. Answers 1 when the reference is resolved and every
// group is valid.
int vh_aggregation_resolve_and_check(TaskDefinition* task);

// Checks every group of the set in order; 1 when all are valid.
int vh_aggregation_check_groups(DimensionSet* set, FieldResolutionContext* context);

// Checks one group (internal error when it was checked before): each dimension's field
// resolved and checked, 2218 for a field an earlier dimension names, its hierarchies resolved
// (2397 for one named twice; 269 for a delimited field with hierarchies in fixed-length
// records, whose records could not be expanded), its labels checked when it needs them; 2280 with the count and the
// limit for too many dimensions. The group's check state becomes 1 or 2; answers 1 when valid.
int vh_aggregation_check_group(AggregationGroup* group, FieldResolutionContext* context,
                               int32_t kind, LabelItem* labels, OrphanItem* orphanItems);

// 1 when the dimension's labels are checked: always for CUBE and ROLLUP; for SUBCUBE only for a
// date/time, delimited or running field with hierarchies (whose label writes the elements above
// the leaves, vh_hierarchy_labelled_dimension) or a dimension one of whose hierarchies keeps
// orphan values.
int vh_dimension_needs_label(const AggregationDimension* dimension, int32_t kind);

// Gives the dimension its label from the set's label items: 2279 for a second item naming its
// field, 2286 for a label whose type does not convert to the field's; a dimension without a
// label gets the default label (the null value). 0 when any item of the list failed.
int vh_dimension_check_labels(AggregationDimension* dimension, LabelItem* labels,
                              FieldResolutionContext* context);

// The sources and targets a multi-level aggregate task cannot have: 2277 records the calling
// program releases or fetches, 2282 report options on a target. 1 when none is present.
int vh_task_source_target_checks(TaskDefinition* task);

// The options a multi-level aggregate task cannot have, each reported: 2226 keys, 2199 the
// stable option, 2203 a sequence check, 2208 an input reformat, 2277 records exchanged with the
// calling program, 2282 report options on a target. 1 when none is present.
int vh_multilevel_checks(TaskDefinition* task);

// The multi-level checks without a message: 1 when the task could run as a multi-level
// aggregate task.
int vh_multilevel_checks_quiet(TaskDefinition* task);

// The grouping-sort conversion, run before a task is dispatched: a sort with summary fields and
// keys that a multi-level aggregate task could run becomes an aggregate task of one SUBCUBE group
// of its keys when its estimated groups fit into the task's memory; when they would fit only into
// the most memory the engine could plan, it stays a sort and performance warning 2201 names the
// megabytes needed. A sort without keys is judged so by the whole record
// (vh_derived_whole_record_key), its one dimension when it converts.
void vh_grouping_sort_conversion(TaskDefinition* task);

// The estimated bytes of one aggregation entry of records from the sources first to last with
// the summary fields and the key fields: the expected record, each summary value and key value
// with their length markers and null indicators, and the entry's own overhead.
int64_t vh_aggregation_entry_estimate(const InputEntry* firstInput, const InputEntry* lastInput,
                                      const SummaryFieldEntry* summaries,
                                      const KeyDefinition* keys);
