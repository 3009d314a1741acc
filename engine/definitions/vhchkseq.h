// The record sequence check of /CHECKSEQUENCE: while records are handed to an output, each
// record's key is compared with the previous record's, and the first record out of sequence (or,
// with summarization, the first with an equal key) is reported.
//
// The check keeps going from one call to the next: the last record of a call is kept in
// `previous` and the next call compares its first record against it. Only the first fault is
// reported; the mode becomes 0 after it. Modes 2 and 4 (no OUTPUT) end the run at the fault.
#pragma once

#include <cstdint>

struct KeyCompareContext;

// The comparison of two records by the task's keys, given their key-area addresses: negative when
// the first orders first, 0 when equal, positive otherwise (the sort core's comparison by keys).
using RecordKeyComparison = int32_t (*)(const unsigned char* record1,
                                        const unsigned char* record2,
                                        const KeyCompareContext* context);

// The sequence-check state of one output.
struct SequenceCheckState {
  int32_t mode;          // 0 off; 1 warn out of sequence; 2 the same and end the run;
                         // 3 warn out of sequence or equal key; 4 the same and end the run
  int32_t firstPending;  // 1 until the first record has been seen
  unsigned char* previous;  // copy of the last record seen, from its start (general area)
  int64_t previousCapacity;
  RecordKeyComparison compare;       // the comparison by keys of the run
  const KeyCompareContext* keys;     // the comparison context it is given
};

// What the check reads of the output's record-format control.
struct SequenceRecordFormat {
  int32_t layoutKind;     // 1 variable records (2-byte big-endian length at the start), else fixed
  int32_t dataOffset;     // where a record's text begins (after the length for variable records)
  int32_t fixedLength;    // the record length of fixed records
  int32_t keyAreaOffset;  // from a record's start to where the record pointers point
  SequenceCheckState* sequence;
};

// What the check reads of the output's control record: its kind (1, 2 or 4) and stream name.
struct SequenceOutputControl {
  int32_t kind;
  int32_t nameLength;
  const char* name;
};

// Messages of the check.
constexpr int kMsgEqualKey = 494;       // EQLKY, severity 2
constexpr int kMsgOutOfSequence = 495;  // OFSEQ, severity 2
constexpr int kMsgTerminated = 380;     // TERMI, severity 1024

// The mode the record-processing set-up chooses: without OUTPUT 2 (4 with summarization), with
// OUTPUT 1 (3 with summarization).
int32_t vh_sequence_check_mode(int32_t withOutput, int32_t summarize);

// Prepares a state for an output: the mode, first record pending, no previous record. Without a
// comparison the check compares by the task's keys (vh_compare_records_by_keys); without a
// context it then uses the invocation's key comparison context, or, when the run has none yet at
// this point, the one the invocation has when records are checked.
void vh_sequence_check_init(SequenceCheckState* state, int32_t mode, RecordKeyComparison compare,
                            const KeyCompareContext* keys);

// Checks the count records (given by their key-area addresses) of one call. In modes 2 and 4
// the count becomes 0 on return (the caller writes none of them); a fault there raises 380.
// With showRecords clear the record insert of 494 and 495 is empty. An output kind other than
// 1, 2 or 4 is an internal error ("VHCHKSEQ", case 1); so is a check by the task's keys when
// the invocation has no key comparison context (case 2).
void vhchkseq(const SequenceOutputControl* output, SequenceRecordFormat* format,
              unsigned char* const* records, int32_t* count, int32_t showRecords);
