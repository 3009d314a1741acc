// Per-input record-level descriptors: whether the run's inputs can be taken as they are
// (vhisbfn), and the descriptor each input's records are evaluated with: the task's or the
// input's own record-level values joined with the chain of the task's output selections.
#pragma once

#include <cstdint>

struct ChainedDescriptor;
struct ConditionNode;
struct ProcessingContext;
struct ProcessingDescriptor;

// What the record-processing set-up knows of one input's records.
struct InputRecordInformation {
  int32_t inputType;           // 1 file, 2 named source, 4 caller records
  int32_t ownSwitch;           // the input asks for its records one by one
  int32_t firstOutputSwitch;   // the same switch of the task's first output entry
  int32_t organisation;        // the file's organisation code
  int32_t recordForm;          // 1 records within two lengths, 2 stream records, else fixed
  int32_t firstLength;         // the shortest length of record form 1
  int32_t secondLength;        // the longest length of record form 1
  void* optionalParts[2];      // a record prefix and a record trailer, or none
  int32_t comparedLength;      // the bytes of the record the keys and selections read
  int32_t hasValues;           // the input has record-level values of its own
  int32_t values[4];           // its record-level values
};

// 1 when some input cannot be taken as it is (its records need the general record routine),
// else 0. Inputs are tested in order and the first that answers ends the scan: a file whose own
// switch or the first output's switch is 1, or whose organisation is 9, 11 or 13; caller
// records; record form 2; record form 1 when the inputs' smallest first length differs from
// their largest second length; an input with a prefix or trailer; an input whose compared
// length is not the largest. Named sources are passed over; another input type is internal
// error "VHISBFN" 1.
int vhisbfn(const InputRecordInformation* inputs, int32_t count);

// The record-level values of a value descriptor (the plain block of its ProcInfoBlock).
struct RecordLevelValues {
  int32_t values[4];
  int32_t levelSwitch;
};

// One output's selection as the task gives it.
struct OutputDescriptorRequest {
  ConditionNode* condition;    // none: the output takes every record
  ProcessingDescriptor* value; // the value bound with the output, or none
  int32_t defaultFlag;         // as vh_bind_output_descriptor reads it
  int32_t firstSwitch;         // the output asks for the first switch
  int32_t secondSwitch;        // the output asks for the second switch
  OutputDescriptorRequest* next;
};

// The task as the input descriptors are built from it.
struct InputDescriptorTask {
  ProcessingContext* context;          // the input side the selections are evaluated on
  int32_t values[4];                   // the task's record-level values (0: not given)
  int32_t levelSwitch;                 // the task's record-level switch
  OutputDescriptorRequest* outputs;    // in the task's output order
  const InputRecordInformation* inputs;
};

// The descriptors of the task's inputs, one per input (general area): the output selections
// are bound in order into one chain; a task with record-level values or the switch gets a
// task-wide value descriptor, joined with the chain and shared by every input without values
// of its own; a file input (types 1 and 2) with values of its own gets its own value
// descriptor (values 2 and 3 forced to 0 for record form 2) joined with the same chain.
// *descriptorCount is the number of distinct descriptors (at least 1); *firstSwitch and
// *secondSwitch tell whether an output asks for them; *anyDescriptor whether any value
// descriptor or selection was made.
ChainedDescriptor** vh_build_input_descriptors(const InputDescriptorTask* task, int32_t inputCount,
                                               int32_t* descriptorCount, int32_t* firstSwitch,
                                               int32_t* secondSwitch, int32_t* anyDescriptor);
