// Record movement services of the merge and the record procedures: merge inputs ordered by the
// highest record of their current block (so inputs whose key ranges do not overlap can be
// concatenated instead of merged), the per-record routines of a record procedure run over a
// batch, and the collection of records into a record address table handed to the caller.
#pragma once

#include <cstdint>

#include "engine/tasks/vhrat2rs.h"

struct KeyCompareContext;

// One merge input: the data address of the highest record of its current block, or none when
// the block carries no key-range information.
struct MergeInputHead {
  const unsigned char* highest;
  int32_t input;
  MergeInputHead* next;
};

struct OrderedMergeInputs {
  MergeInputHead* ordered;  // ascending by highest record
  int32_t orderedCount;
  MergeInputHead* unordered;  // inputs without key-range information, in their order
  int32_t unorderedCount;
};

// Sorts the count inputs into the two lists: each input with a highest record goes after every
// input whose highest record is lower (by the run's key comparison).
void vh_order_inputs_by_high_key(MergeInputHead* inputs, int32_t count,
                                 const KeyCompareContext* context, OrderedMergeInputs* lists);

// The field routine set of a record procedure: called per record with its data, its length and
// the 2-byte word kept before the data (0 without one).
using BatchFieldRoutine = void (*)(void* context, unsigned char* data, int32_t length,
                                   int32_t word);
// A derived-value routine: called with the record address plus its offset, its length and its
// parameter when its switch byte is 1 (in this record, or in the record before it).
struct DerivedValueRoutine {
  void (*routine)(unsigned char* at, int32_t length, void* parameter);
  int32_t switchOffset;
  int32_t previousRecord;  // 1: the switch byte is read in the record before this one
  int32_t offset;
  int32_t length;
  void* parameter;
};
struct DerivedValueChain {
  DerivedValueRoutine* routines;
  int32_t count;
};

struct BatchProcedureSet {
  int32_t layoutKind;   // 1: the data follows a 2-byte big-endian length
  int32_t prefix;       // bytes before the length (kind 1) or the data
  int32_t fixedLength;  // the records' length for other kinds
  int32_t wordOffset;   // bytes before the data of the 2-byte word, 0 without one
  BatchFieldRoutine fieldRoutine;  // none without field routines
  void* fieldContext;
  DerivedValueChain* chains;  // none without derived-value routines
  int32_t chainCount;
  int32_t groupOffset;  // offset of the big-endian 32-bit group number in a record, -1: chain 0
};

// Runs the set's field routines, then its derived-value routines, over the count records. A
// group number outside the chains is internal error "VHBATRTN" 1.
void vh_batch_record_routines(const BatchProcedureSet* set, unsigned char* const* entries,
                              int32_t count);

// A record address table filled record by record by a record procedure and handed to the caller
// as a record set. Its control is made from the record layout on the first record; the table
// holds at most capacity records.
struct RatCollector {
  char** records;
  int32_t capacity;
  int32_t count;
  int64_t bytes;
  int32_t made;
  ReturnedRecordForm form;
  ReturnedRecordSet* set;
  // The record layout the control is made from.
  int32_t layoutKind;  // 1: variable (2-byte length first), else fixed
  int32_t prefixLength;
  int32_t recordLength;
};

// The record procedure routine: appends the record (its internal form's address and its length)
// to the table and describes the table as the collector's record set. Answers 42, or 1 when the
// table is full (the record was not taken).
int vh_record_to_rat_callback(RatCollector* collector, char* record, int32_t length);
