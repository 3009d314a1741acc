// Reformatting one record: the steps that lay out an output record item by item, the entries and
// plans that hold them per target and source, and the per-record build (vhDoReformat).
//
// A plan is built once per target; per record, the entry of the record's source first lets each
// step produce its value (the step callbacks), then vhDoReformat lays the values out one after
// another, padding or cutting each to its output length, copying bit fields, re-separating
// delimited values and writing separators between them.
#pragma once

#include <cstdint>

#include "engine/definitions/OutputReformat.h"
#include "engine/modules/vhfldsep.h"

struct RecordInstance;
struct ValueEvaluationState;
struct ReformatStep;

using ReformatStepCallback = void (*)(ReformatStep* step, RecordInstance* record,
                                      ValueEvaluationState* state);

// Step kinds.
constexpr int32_t kStepSourceField = 0;
constexpr int32_t kStepComputed = 1;
constexpr int32_t kStepConstant = 2;

struct ReformatStep {
  ReformatStepCallback stepCallback;
  ReformatStepCallback finishCallback;
  int32_t kind;
  int32_t sourcePosition;     // kind 0: the field's offset in the source record
  void* valueNode;            // kind 1
  void* sourceDescription[2]; // kind 0: the source field's data description
  int32_t outputLength;       // bytes (bit fields: the byte span)
  int32_t sourceBitOffset;
  int32_t bitLength;          // 0 or less: a byte-aligned value
  int32_t targetBitBase;
  int32_t layoutIndex;
  int32_t positionSet;        // the output position was fixed by the previous item
  int32_t reseparate;         // a run of delimited fields that takes the target's separator
  int32_t fixedLength;        // padded or cut to the output length
  int32_t nested;             // 1: stands for the nested steps below
  int32_t nestedCount;
  ReformatStep* nestedSteps;
  uint8_t fillByte;
  char encodedSpace[16];
  int32_t encodedSpaceLength;
  const char* padPattern;
  int32_t padPatternLength;
  void* conversion;
  void* itemDescriptions[2];
  int32_t active;
  int32_t encodingKind;       // 4: fill the whole output with the encoded space
  const char* value;          // set per record by the step callback
  int32_t valueLength;
  FieldSeparatorDescription valueSeparator;
  int32_t separatorsToAppend; // copies of the target separator that follow the value
  int32_t spareWords[2];      // -1 and 0 when made
};

struct ReformatEntry;
using ReformatPrepare = int (*)(ReformatEntry* entry, RecordInstance* record,
                                ValueEvaluationState* state, void* evaluationList, int32_t mode);
using ReformatLength = int32_t (*)(ReformatEntry* entry, const char* targetSeparator,
                                   int32_t targetSeparatorLength, int32_t reseparate);

// The build of one target's records from one source.
struct ReformatEntry {
  void* targetDescriptor;       // a record descriptor that writes the record itself, or null
  int32_t descriptorOverhead;   // framing bytes that descriptor writes around the data
  int32_t placePlanValue;       // put the plan's value into the record's reformat slot
  ReformatStep* steps;
  int32_t stepCount;
  ReformatPrepare prepare;      // runs the step callbacks for a record
  ReformatLength length;        // the record's output length once prepared
};

// The reformat of one target: an entry per source index.
struct OutputReformatPlan {
  OutputReformat header;        // clone and release of per-worker copies
  ReformatEntry** entries;
  int32_t entryCount;
  void* planValue;
  void* scratchValue;
};

// count zeroed steps with their defaults: active, no separator, spare words -1 and 0.
ReformatStep* vhrfm1in_new_array(int32_t count);

// Step callbacks of the two kinds that need no expression evaluation: a field copied from the
// record (its value is the bytes at its position, or what is left of them) and a constant.
void vhrfm1in_source_step(ReformatStep* step, RecordInstance* record,
                          ValueEvaluationState* state);
void vhrfm1in_constant_step(ReformatStep* step, RecordInstance* record,
                            ValueEvaluationState* state);

// The default preparation (each active step's callback) and length of an entry.
int vhrfm_entry_prepare(ReformatEntry* entry, RecordInstance* record,
                        ValueEvaluationState* state, void* evaluationList, int32_t mode);
int32_t vhrfm_entry_length(ReformatEntry* entry, const char* targetSeparator,
                           int32_t targetSeparatorLength, int32_t reseparate);

// Builds the record at *cursor and advances it; *cursor becomes null when a re-separated value
// does not fit into bytesFree.
void vhDoReformat(char** cursor, int64_t bytesFree, ReformatStep* steps, int32_t stepCount,
                  const FieldSeparatorDescription* recordSeparator, const char* targetSeparator,
                  int32_t targetSeparatorLength, int32_t reseparate);

// Writes one value at its output length: cut, or padded with the pad pattern (the last copy
// cut) or the fill byte; encoding kind 4 fills the whole output with the encoded space.
void vhDoReformat_fit(const ReformatStep* step, uint8_t fill, const char* value,
                      int32_t valueLength, char* target, int32_t outputLength);

// A new step doing the work of two neighbours, or null when they cannot merge.
ReformatStep* vhrfm1in_merge(const ReformatStep* first, const ReformatStep* second,
                             uint8_t taskFill);

// The increment, plus the increment once for every computed step whose value node of type 7, 21
// or 22 equals the node of an earlier computed step. nodeType answers a node's type.
int32_t vhrfm1in_count_repeated_values(const ReformatStep* steps, int32_t count,
                                       int32_t increment, int32_t (*nodeType)(const void* node));
