// Join output filters: when a join has one output with one record selection, each join side gets
// the part of that selection its own records decide, so records are dropped before they are
// joined; when every side's part is exact, the output's own selection is removed.
#pragma once

#include <cstdint>

struct ConditionNode;
struct TaskDefinition;
struct VHJoinSimpleKeyFieldMapper;

// What the partial evaluation works with.
struct JoinFilterContext {
  TaskDefinition* task;
  int32_t side;                               // the join side being filtered (1, 2, ...)
  int32_t useJoinKeys;                        // other sides' fields map through join keys
  const VHJoinSimpleKeyFieldMapper* mapper;   // when join keys may be used
};

// The three side conditions of a (sub)condition; any may be none: the exact condition
// (equivalent on this side), the must-list (joined by AND) and the may-list (joined by OR).
struct SideConditions {
  ConditionNode* exact;
  ConditionNode* must;
  ConditionNode* may;
};

// Joins two optional conditions: either alone when the other is none, else a new AND (andFlag
// not 0) or OR node over both.
void vh_join_conditions(ConditionNode* left, ConditionNode* right, ConditionNode** result,
                        int andFlag);

// The side conditions of a condition tree for the context's side, with the negation flag.
// Node kinds 0 and above 5 are internal errors.
SideConditions vhPartiallyEvaluatableBooleanTree(const JoinFilterContext* context,
                                                 ConditionNode* node, int negated);

// The side condition of a selection's condition (include: action 0; omit: action 2); *exact
// tells whether it is equivalent on this side. None when the side cannot decide anything.
ConditionNode* vh_side_condition(const JoinFilterContext* context, ConditionNode* condition,
                                 int32_t action, int* exact);

// Whether the optimisation applies to the task, and whether join keys may be used: off with
// VARNHOLT_NO_JOIN_FILTERING_OPT set or a /JOIN statement; the task needs exactly one output
// (none is an internal error) whose selections are one include or omit, or an omit followed by
// include-all. Join keys are used unless VARNHOLT_NO_JOINKEY_FILTERING_OPT is set.
int vh_join_filter_allowed(TaskDefinition* task, int* useJoinKeys);

// Gives every join side the part of the output's selection it decides (one selection of the
// same action over a new, checked named condition); *sidesFiltered becomes 1 when some side got
// one. When every side's part is exact, the output's selection is removed (an include hands its
// reformat to the output first).
void vhJoinOutputFilterOptimizer(TaskDefinition* task, int32_t* sidesFiltered);

// 1 when the join has no /JOIN statement (every joined record holds both sides), the
// optimisation applies and some side's part of the output's selection is exact: that side's
// selection alone then decides every joined record. Builds nothing.
int vh_join_selection_side_exact(TaskDefinition* task);

// Removes the selection of the task's one output (an include hands its reformat to the output
// first).
void vh_join_drop_output_selection(TaskDefinition* task);
