// Condition evaluation trees: a condition a record side evaluates (/CONDITION, /INCLUDE, /OMIT,
// join and output selections) becomes, once per side, a tree of AND, OR and NOT nodes over
// comparison leaves, reordered so the shallower operand is evaluated first and evaluated per
// record with short circuits.
#pragma once

#include <cstdint>

struct ComparedRecord;
struct ComparisonNode;
struct ConditionEvalNode;
struct ConditionNode;
struct ProcessingContext;

using ConditionEvalCloneProc = ConditionEvalNode* (*)(ConditionEvalNode*);
using ConditionEvalDeleteProc = void (*)(ConditionEvalNode*);

constexpr uint32_t kEvalAnd = 0;
constexpr uint32_t kEvalOr = 1;
constexpr uint32_t kEvalLeaf = 2;
constexpr uint32_t kEvalNot = 3;

struct ConditionEvalNode {
  uint32_t kind;                // 0 AND, 1 OR, 2 comparison leaf, 3 NOT
  void* first;                  // left operand; the ComparisonNode; the negation record
  ConditionEvalNode* second;    // right operand
  uint32_t companion;           // slot in the side's per-record result cache, 0 none
  ConditionEvalCloneProc clone;
  ConditionEvalDeleteProc destroy;
};

// The operand holder of a NOT node: the condition it negates, kept through worker copies.
struct ConditionNegation {
  ConditionEvalNode* negated;   // the held condition
  int32_t flag;                 // 1 once a condition is held
  ConditionNegation* (*clone)(ConditionNegation*);
  void (*destroy)(ConditionNegation*);
};

// A zeroed holder from the general area with conditionholder_clone and conditionholder_release
// as its callbacks; the caller sets the held condition and the flag.
ConditionNegation* condition_new_operand_holder();
// A worker's copy of the holder (the clone map's copy when this clone set made one already): it
// holds the worker's clone of the held condition, or none when it holds none.
ConditionNegation* conditionholder_clone(ConditionNegation* holder);
// Releases a worker's copy and, when it is one of the current clone set, its held condition's
// copy; the original holder is left alone.
void conditionholder_release(ConditionNegation* copy);

// A condition cached in a record side: the selection it was made for and its tree.
struct CachedCondition {
  const void* selection;
  ConditionEvalNode* tree;
  CachedCondition* next;
};

// A per-record result cache: bit i of known tells that slot i holds its result in results.
struct ConditionResultCache {
  uint64_t* known;
  uint64_t* results;
  uint32_t slots;
};

// A new node (general area) with its clone and delete callbacks.
ConditionEvalNode* vh_new_condition_eval_node(uint32_t kind, void* first,
                                              ConditionEvalNode* second);

// Worker copies: a leaf copies its comparison node, a NOT node its negation record, AND and OR
// both children (each once per clone set); delete releases only the current set's copies.
ConditionEvalNode* vh_clone_condition_eval_node(ConditionEvalNode* node);
void vh_delete_condition_eval_node(ConditionEvalNode* node);

// Builds the evaluation node of a condition node on the side: a single value (kind 1) compared
// not equal (second form) with "0" for a bit field, else with the number 0; AND (2) and OR (3);
// a comparison (4), or the source-number test when its left operand names sources; a reference
// to a named condition (5), wrapped in NOT when negated. Another kind is internal error
// "VHCNDIN". Every node built is numbered by vhcndin_number_node.
ConditionEvalNode* vhcndin(ProcessingContext* context, ConditionNode* node);

// Gives a node of the side's condition tree its identifier (the node's result-cache slot): when
// the context has an identifier allocator and the node has none yet, the allocator's next one.
void vhcndin_number_node(ProcessingContext* context, ConditionEvalNode* node);

// The depth-first reordering: the shallower child of every AND and OR comes first. Returns the
// node's depth (leaves and NOT nodes 0).
int32_t vh_reorder_condition(ConditionEvalNode* node);

// The tree of a selection's condition in the side, built and reordered once and kept in the
// context's list of cached conditions.
CachedCondition* vhcnini(ProcessingContext* context, const void* selection,
                         ConditionNode* condition);

// Whether the tree tests the source a record came from (an ALIAS test).
bool vhcondition_tests_source(const ConditionEvalNode* node);

// Hands each source-number test of the tree (the comparison node of an ALIAS test) to visit,
// with the argument.
void vhcondition_visit_source_tests(ConditionEvalNode* node,
                                    void (*visit)(ComparisonNode* test, void* argument),
                                    void* argument);

// Evaluates a tree for the record: a missing tree holds; AND and OR stop at the operand that
// decides; a node with a cache slot answers from the cache when its result is known.
int vhcondition_evaluate(const ConditionEvalNode* node, const ComparedRecord* record,
                         ConditionResultCache* cache);
