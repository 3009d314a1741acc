// The calling thread's current record and its error-handling context, as the engine's
// value-error hand-over reads them.
#pragma once

#include <cstdint>

struct DelimitedInputLayout;
struct DelimitedScanInfo;
struct LocatedField;
struct MessageRecord;
class OutputPartitioner;
struct RecordValueMemo;

struct RecordInstance {
  int32_t fieldKind;         // 1 key field, 3 calculated field
  int32_t handlerLevel;      // set by the hand-over: 3 overflow, 2 other value errors
  int32_t valueMayBeUnset;   // a calculated field whose value may be left unset
  int (*errorRoutine)(MessageRecord* message);  // the record's own error routine; 1 handled
  int32_t raiseConversionErrors;  // 1: a failed conversion raises its message (resumably)
  // The record under examination and where it comes from, as the record procedures set them.
  const char* data;
  int32_t length;
  const char* sourceName;    // for "record %.*s from source %.*s"; null is an internal error
  int32_t sourceNameLength;
  int32_t joinSide;          // 0 when the task is no join
  double recordsReadBefore;  // records read before the buffer being cut
  int32_t fileNumber;        // the record's 2-byte file number

  // Where a record that an output procedure writes goes.
  int32_t targetIndex;             // 0-based; messages show index + 1
  int32_t partitionNumber;         // 0 when the target is not partitioned
  OutputPartitioner* partitioner;  // the partitioner of a partitioned target, or none
  void* reformatSlot;              // receives the plan value of flagged reformat entries
  double recordsWrittenTarget;     // records already written to the target
  double recordsWrittenPartition;  // records already written to the partition
  int32_t recordsWrittenCall;      // records written by the current output call
  void* scratch;                   // the reformat plan's scratch value during a call

  // What value extraction reads of the record beyond its bytes.
  RecordValueMemo* valueMemo;      // per-record memo of extracted values, or none
  double counters[3];              // their sum is the record's number (value kind 18)
  uint16_t inputIndex;             // the input the record came from (value kinds 19 and 29)
  const void* layout;              // the record layout bound to the record, or none

  // The delimited fields of the record (DelimitedInputLayout.h). A record that is bound for each
  // new record keeps its own layout, made on its first delimited field; binding locates the
  // layout's fields in the new record, and its entries serve every field of that record.
  DelimitedInputLayout* delimitedLayout;  // the record's own layout, or none
  const LocatedField* locatedFields;      // the layout's entries while they are the bound record's
  int32_t bound;                          // 1 once the record has been bound
  // What code-base values read of the bound record: the layout's processed-record information
  // (a ProcessedRecordInformation told each record) and its record descriptor; none without.
  void* processedRecordInformation;
  void* recordDescriptor;
  // How the record's delimited fields are found when it is not one of the run's inputs (a side
  // of a joined record); none: by its input.
  const DelimitedScanInfo* delimitedInfo;
};

// The state of one evaluation, passed with the RecordInstance to every evaluation.
struct ValueEvaluationState {
  int32_t valueOffset;          // offset of the value's bytes in the record; -1 outside it
  int32_t valueLength;
  int32_t dataType;             // engine data type of the value; 12 at creation
  void* characterSet;           // character-set information of the value
  void* valueUnderEvaluation;   // the ProcessingDescriptor whose value is being converted, or none
  int32_t workWords[2];
  int32_t conversionFlag;       // 1 at creation: the data conversions raise their failures
  void* attributes;             // format settings of the last record field read
  int32_t pendingState;         // a value state an inner step left for the value being made
};

// Zeroes the state, sets data type 12 and conversion flag 1.
void valueevaluationstate_init(ValueEvaluationState* state);

// Clears a record for a new thread of work (a step or an output batch makes its own pair current).
// The join side stays 0: no run that makes such records is a join side.
void recordinstance_init(RecordInstance* record);

// The calling thread's current record, or null while no record is being processed. The pair
// lives in the calling thread's block (vhinvocation_context_for_thread): a worker's own, else
// its invocation's.
RecordInstance* recordinstance_get_current();
// Makes record the calling thread's current record (null: none).
void recordinstance_set_current(RecordInstance* record);
// Makes the pair the calling thread's current record and evaluation state.
void recordinstance_set_current(RecordInstance* record, ValueEvaluationState* state);
// The calling thread's current pair; either may be null.
void recordinstance_get_current(RecordInstance** record, ValueEvaluationState** state);
// Binds the layout of a new record whose data and length are already set: the record takes the
// layout (a delimited record's separator description, a report line's record layout; null for
// records without one), the record's delimited fields are located once (when it has a delimited
// layout with fields to locate), and every value memoised for the previous record is forgotten.
// Called for each record before any of its values is evaluated.
void recordinstance_bind_layout(RecordInstance* record, const void* layout);

// The run-context set-up's pair: when the calling thread has no current record, a record and an
// evaluation state from the general area, initialised, with the value-error reports as the
// record's error routine, become current. A current state without a record is an internal error.
void recordinstance_make_invocation_pair();

// Raises the failed conversion code of a value (its ProcessingDescriptor) resumably, with the
// calling thread's current pair showing the record and where the value's bytes lie in it (none
// when they lie outside), so that the record's error routine can report them. Without a current
// pair the code is raised as it is.
void recordinstance_raise_value_failure(int code, const char* recordData, int32_t recordLength,
                                        const void* value, const void* bytes, int32_t length);

// 1-based position of the value under evaluation in the record as read; 0 when it lies outside.
int32_t recordinstance_value_position(const RecordInstance* record,
                                      const ValueEvaluationState* state);
// The name of the value under evaluation for messages; " " (length 1) when it has none.
void recordinstance_value_name(const ValueEvaluationState* state, const char** name,
                               int32_t* length);
