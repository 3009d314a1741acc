// Whether a value tree may be evaluated for different records on different threads, each thread
// with its own copy of the tree: no function of the tree carries anything from one record to the
// next or acts outside the record (a random sequence, user-defined values, files written per
// record, a caller's library), and every part of the tree is one the walk can see into.
#pragma once

struct ProcessingDescriptor;

// 1 when the tree under value holds a function that keeps state from record to record or acts
// outside the record (Rand, SetUserDefinedValue, GetUserDefinedValue, AbortIfVarSet, ToFile,
// GetExternalFunctionValue), or a value whose inner values the walk cannot see (a code-base
// value, a value chosen by input, a report line, an engine-made function node); 0 for a tree
// of plain values, conditions and other functions, and for none.
int vh_value_tree_keeps_state(const ProcessingDescriptor* value);
