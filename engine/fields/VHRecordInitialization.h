// The processing descriptor of a task's input records when they are read through a record
// descriptor of the engine: records of several kinds (a mixed record descriptor) or records
// extended by values the task computes (an extended set-of-values descriptor). The input's
// record options then take that descriptor's record lengths and point at it, and the task's
// repeated evaluations get their per-record result cache.
#pragma once

#include <cstdint>

#include "engine/functions/RepeatedEvaluationMap.h"

class ExtendedSetOfValuesRecordDescriptor;
class MixedRecordDescriptor;
class RecordDescriptor;
struct ExtendedValueSet;

// What the input's records are read with.
struct InputRecordOptions {
  int32_t maximumLength;
  int32_t minimumLength;
  RecordDescriptor* descriptor;   // the descriptor the records are read through
  void* readerSlot;               // a record reader of its own; must be unset here
  void* layoutSlot;               // a record layout of its own; must be unset here
};

// A record layout of the processing descriptor: its two halves (none: empty).
struct ProcessingLayoutPair {
  void* first;
  void* second;
};

// Kinds of processing descriptors; each has its layout slot.
constexpr int32_t kProcessingByDescriptor = 1;  // records read through a record descriptor
constexpr int32_t kProcessingSecondKind = 2;
constexpr int32_t kProcessingFourthKind = 4;

struct RecordInitialization {
  int32_t kind;                      // 1, 2 or 4; 1 when made here
  MixedRecordDescriptor* record;     // the mixed descriptor, or none
  ProcessingLayoutPair layouts[3];   // the layout slots of kinds 1, 2 and 4
  ExtendedValueSet* extendedValues;  // the task's extended values, or none
  EvaluationOwner resultCache;       // the task's expression and its per-record result cache
};

// The summary settings the extended values are set up with.
struct ExtendedValueSettings {
  int32_t valueCount;  // the extended values of the task
};

// A processing descriptor of kind 1 over the mixed descriptor. With an extended descriptor the
// task's extended values are set up over it (with a record buffer of its maximum length when
// buildRecords is 1) and the options take its lengths; otherwise the mixed descriptor's. The
// options point at the descriptor used; options whose reader or layout slot is already set, and
// a call with neither descriptor, are internal errors. Last, the result cache of the
// expression's repeated evaluations is built. Everything lives in the invocation's memory.
RecordInitialization* vhrecordinitialization_new(EvaluationExpression* expression,
                                                 InputRecordOptions* options,
                                                 MixedRecordDescriptor* mixed,
                                                 ExtendedSetOfValuesRecordDescriptor* extended,
                                                 const ExtendedValueSettings* settings,
                                                 int32_t buildRecords);

// Whether the layout slot of the descriptor's kind holds a layout (either half set); another
// kind is an internal error.
bool vhrecordinitialization_has_layout(const RecordInitialization* initialization);
