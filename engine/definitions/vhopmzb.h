// Ordering of a condition's evaluation tree by depth: when every operand of the condition can be
// evaluated in any order, the deeper child of every AND and OR is put first.
#pragma once

#include <cstdint>

struct ConditionEvalNode;
struct ConditionNode;

// When the condition qualifies, reorders its evaluation tree and returns the tree's depth;
// otherwise leaves the tree as it is and returns 0. A condition qualifies when it has no single
// value node (kind 1) and the operands of its comparisons qualify: a source-number comparison
// (first operand flagged) at once; a field unless it is a value field whose value does not; a
// null (kind 8) or function call (kind 9) never; arithmetic and choices when all their operands
// do. Comparison leaves and NOT nodes have depth 0; an AND or OR node has the depth of its
// deeper child plus one. An unknown condition node kind is internal error "VHOPMZB" 1.
int32_t vhopmzb_order(const ConditionNode* condition, ConditionEvalNode* tree);
