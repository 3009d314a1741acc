// Output descriptors: the decisions that choose, per record, which of several outputs (or
// partitions) a record goes to. Each decision is a conditional value (kind 2): the condition's
// evaluation tree in slot 0, the value taken when it holds in slot 1 (a slot number, or the
// default selection -1), the next decision in slot 2, and the value bound with the output in
// slot 3. Decisions are bound one after another into a chain; a chained descriptor joins a
// chain with the record-level values it is evaluated with.
//
// All of it lives in the invocation's general area; each record has clone and delete callbacks
// so every worker evaluates its own copy.
#pragma once

#include <cstdint>

struct ConditionNode;
struct ProcInfoBlock;
struct ProcessingContext;
struct ProcessingDescriptor;
struct ChainedDescriptor;

// The value bound with an output's decision (the output's own value, else the default selection).
constexpr int kOutputDescriptorValueSlot = 3;

// A new, empty decision with its clone and delete callbacks.
ProcessingDescriptor* vh_new_output_descriptor();
// True for a decision made by vh_new_output_descriptor: its value sits in slot
// kOutputDescriptorValueSlot, the next decision in slot 2.
bool vh_is_output_descriptor(const ProcessingDescriptor* descriptor);

// Binds one output into the chain through binding (made by vh_new_output_descriptor).
// With a condition: the binding takes the condition's tree of the context; it yields the
// default selection when defaultFlag is set, else the next slot number (*slotCounter, then
// increased); a given second binding (the previous decision) continues with this binding when
// its condition fails. Without a condition: a given second binding ends with the next slot
// number (defaultFlag 1) or the default selection; else the binding holds always and yields
// the next slot number (defaultFlag 1) or the default selection. value, or the default
// selection without one, is kept in kOutputDescriptorValueSlot.
void vh_bind_output_descriptor(ProcessingContext* context, ConditionNode* condition,
                               ProcessingDescriptor* value, int32_t defaultFlag,
                               ProcessingDescriptor* binding, ProcessingDescriptor* second,
                               int32_t* slotCounter);

using ChainedCloneProc = ChainedDescriptor* (*)(ChainedDescriptor*);
using ChainedDeleteProc = void (*)(ChainedDescriptor*);

// A decision chain joined with the record-level values it goes with (none for a plain
// selection).
struct ChainedDescriptor {
  ProcInfoBlock* first;              // the record-level values, or none
  ProcessingDescriptor* binding;     // the chain's first decision, or none
  ChainedCloneProc cloneProc;
  ChainedDeleteProc deleteProc;
};

// Joins first and the chain that starts at binding. A last decision that has nowhere to go
// when its condition fails gets the default selection, so every record reaches a leaf.
ChainedDescriptor* vh_new_chained_descriptor(ProcInfoBlock* first, ProcessingDescriptor* binding);

// The callbacks: a worker's copy has its own values and decisions; deleting it frees only the
// worker's copies.
ChainedDescriptor* vh_clone_chained_descriptor(ChainedDescriptor* chained);
void vh_delete_chained_descriptor(ChainedDescriptor* chained);
