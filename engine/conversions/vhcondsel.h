// Decision trees of conditional values: a conditional value descriptor (kind 2) holds a
// condition in slot 0, the value taken when it holds in slot 1 and the value taken otherwise in
// slot 2; either value may itself be a conditional value, so the descriptors form a tree whose
// leaves are the values that can be chosen.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;
struct RecordInstance;
struct ValueEvaluationState;

// Walks the tree from its root for the bound record: tests each decision's condition and
// follows its true or false branch until a node of a kind other than 2, stored in *leaf.
// Returns the number of decisions taken. A decision without a branch to follow is an internal
// error.
int vhcond_select_leaf(RecordInstance* binding, ValueEvaluationState* state,
                       ProcessingDescriptor* tree, ProcessingDescriptor** leaf);
