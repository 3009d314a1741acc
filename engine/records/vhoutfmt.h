// The organisation descriptors of outputs, the output record procedure contract and the small
// helpers every output record procedure shares: alignment, padding, locating a stored record and
// the length-change warnings.
//
// An output record procedure turns a batch of stored records into the bytes of one target's
// buffer. It writes a record whole or not at all: at the first record that does not fit it stops,
// leaves that record unconsumed and returns 42; the caller flushes and calls again with the rest.
// Counts and statistics are gathered in locals and stored once per call.
#pragma once

struct ProcessingDescriptor;

#include <cstdint>

#include "engine/records/vhrecproc.h"  // TerminatorList

struct RecLevelProcInfo;
struct RecordInstance;
struct ValueEvaluationState;
struct FieldSeparatorDescription;
struct RecordSelection;
struct OutputReformatPlan;

// Statistics of one output, updated once per batch.
struct OutputStatistics {
  int32_t largestLength;
  double recordsWritten;
  double recordsTruncated;
  double recordsPadded;
  double bytesWritten;
  double recordsDropped;  // records the file layer dropped while writing
  double bytesDropped;
};

// The caller's table of output record addresses. List mode (1) appends each record's start and
// stops the writer when full; slot mode (2) gives the slot size, addresses following from base.
struct RecordAddressTable {
  char** base;
  int32_t capacity;
  int32_t mode;
  char** cursor;
  int64_t slotSize;  // slot mode
  int32_t count;
};

// Fixed output (code 8).
struct FixedOutputFormat {
  int32_t recordLength;
  uint8_t fillByte;
  const char* padPattern;  // null: the fill byte
  int32_t padPatternLength;
  int32_t unblocked;       // 0: fixed-size blocks whose records do not span blocks
  int32_t blockSize;
  int32_t alignment;
  uint8_t alignmentFill;
  int32_t blockBytesLeft;  // kept from batch to batch
  OutputReformatPlan* reformatPlan;
  void* derivedChain;
  FieldSeparatorDescription* fieldSeparator;
  void* evaluationList;
  int32_t evaluationMode;
  ProcessingDescriptor* selection;  // the output's record selection (a conditional value), or none
};

// Variable output (code 32); also the descriptor of records fetched by the caller.
struct VariableOutputFormat {
  int32_t maximumLength;
  int32_t minimumLength;
  uint8_t fillByte;
  const char* padPattern;
  int32_t padPatternLength;
  int32_t unblocked;
  int32_t blockSize;
  int32_t alignment;
  uint8_t alignmentFill;
  int32_t blockBytesLeft;
  int32_t headerLength;     // 2 or 4
  int32_t trailer;          // the 4-byte length is written again behind the data
  int32_t recordType;       // the header carries the type bits 0x4000
  int32_t leadingLength;    // bytes of the source's own header placed in front of the data
  int32_t selfCounting;     // the length in front of a leading part counts its own 2 bytes
  int32_t headerSuppressed; // 1: no length word is written
  char* spareRecord;        // records fetched by the caller: room for a record of the maximum
  int32_t reseparateOff;    // records fetched by the caller: never re-separated
  OutputReformatPlan* reformatPlan;
  void* derivedChain;
  FieldSeparatorDescription* fieldSeparator;
  void* evaluationList;
  int32_t evaluationMode;
  void* spareSelection;             // the first selection slot, unused for this organisation
  ProcessingDescriptor* selection;  // the output's record selection, or none
};

// The header line of a stream target, written once in front of its first record.
struct StreamHeaderRecord {
  OutputReformatPlan* plan;
  int32_t* written;  // the target's header-written flag
};

// Stream output (code 16).
struct StreamOutputFormat {
  int32_t terminatorKind;  // 4 the terminator list, 5 one terminator string
  int32_t width;           // bytes per character: 1, 2 or 4
  TerminatorList* terminators;
  const char* terminatorString;
  int32_t terminatorLength;
  int32_t maximumLength;
  int32_t minimumLength;
  uint8_t fillByte;
  const char* padPattern;
  int32_t padPatternLength;
  int32_t alignment;
  uint8_t alignmentFill;
  int32_t tablePresent;    // must not be 0 for kind 4
  OutputReformatPlan* reformatPlan;
  void* derivedChain;
  FieldSeparatorDescription* fieldSeparator;
  void* evaluationList;
  int32_t evaluationMode;
  StreamHeaderRecord* header;
  ProcessingDescriptor* selection;  // the output's record selection, or none
};

// The batch contract of every output record procedure (see the file comment).
using OutputRecordProcedure = int (*)(RecLevelProcInfo* source, RecLevelProcInfo* target,
                                      RecordInstance* record, ValueEvaluationState* state,
                                      char** records, const int32_t* sourceIndexes,
                                      int64_t bytesFree, int32_t* count, char** cursor,
                                      RecordAddressTable* addresses);

// Bytes of alignment pad behind a slot of n bytes: 0 for alignment 1 (or less), rounding up for
// 2, 4, 8 and 16, (a - n mod a) mod a for any other a.
inline int64_t vh_alignment_pad(int64_t n, int32_t alignment) {
  switch (alignment) {
    case 2: case 4: case 8: case 16:
      return ((n + alignment - 1) & ~static_cast<int64_t>(alignment - 1)) - n;
    default:
      if (alignment <= 1) return 0;
      return (alignment - n % alignment) % alignment;
  }
}

// Fills n bytes with repeated copies of the pattern (the last copy cut), or with the fill byte
// when there is no pattern.
void padding_fill(char* out, int64_t n, const char* pattern, int32_t patternLength,
                  uint8_t fill);

// Where a stored record's data starts and how long it is, by the source's geometry.
struct SourceGeometry {
  int32_t variable;        // records carry a 2-byte big-endian length in front
  int32_t dataOffset;
  int32_t recordLength;
  int32_t prefixLength;
  const FieldSeparatorDescription* single;     // null: per layout
  FieldSeparatorDescription* const* layouts;   // indexed by layout number
  // Inputs whose delimiters differ: each input's description by the record's source number
  // (single then cuts nothing); else none.
  FieldSeparatorDescription* const* sources;
  int32_t sourceCount;
};
void vh_source_geometry(const RecLevelProcInfo* source, SourceGeometry* geometry);
inline const char* vh_record_data(const SourceGeometry& g, const char* stored, int32_t* length) {
  if (g.variable != 0) {
    const auto* p = reinterpret_cast<const uint8_t*>(stored);
    *length = (p[0] << 8) | p[1];
    return stored + 2 + g.dataOffset;
  }
  *length = g.recordLength;
  return stored + g.dataOffset;
}
// The field-separator description of one record: the single one, or the layout table's entry
// whose number is the native 16-bit word 2 bytes in front of the record's prefix.
const FieldSeparatorDescription* vh_record_separator(const SourceGeometry& g, const char* data);
// The field-separator description of the input whose number a record carries (inputs whose
// delimiters differ); a number outside the table is the internal error it is.
const FieldSeparatorDescription* vh_source_separator(const SourceGeometry& g, int32_t source);
// 1 when records of the geometry are re-separated into the target's separator: the common or
// per-layout description asks for it, or, for inputs whose delimiters differ, any input's.
int vh_geometry_reseparates(const SourceGeometry& g, const FieldSeparatorDescription* target);

// Where a writer finds the number of the input each record of a call came from, for a target
// whose conditions test it or whose records' inputs differ in their delimiters: in the stored
// record (the run placed it in the key area), beside the batch the target's selection kept, or
// by the record's address among the records it kept (a partition is handed its share apart
// from the numbers). No selection: the records carry no numbers.
struct CallSources {
  RecordSelection* selection;
  const uint16_t* beside;
  int32_t byAddress;
};
// Takes the numbers' place for a call on the target's records (as the writer is handed them).
// A selection that takes the numbers for the records' fields but finds them nowhere is an
// internal error.
void vh_call_sources(CallSources* sources, const RecLevelProcInfo* target, char** records);
// The number of the input record i of the call (stored as handed) came from; 0 without numbers.
uint16_t vh_call_source(const CallSources& sources, const char* stored, int32_t i);

// The length-change warnings of the output procedures (severity 2, with the record): kind 0
// padded (279, or 2454 partitioned), 1 truncated (1860, 2456), 2 cut by a target record
// descriptor (2131, 2455). number is the record's number, length the record's length before the
// change and limit the length it was changed to.
constexpr int kOutputPadded = 0;
constexpr int kOutputTruncated = 1;
constexpr int kOutputCutByDescriptor = 2;
// The record shown with the message is the shown bytes at data (all length bytes when shown is
// negative): a reformatted record is shown as built, never read past its end.
void vh_output_length_warning(int kind, const RecordInstance* record, double number,
                              const char* data, int32_t length, int32_t limit,
                              int32_t shown = -1);

// The number of the next record to the target (or its partition): records already written + 1.
// Number of records already written to the target or, when partitioned, to the partition.
double vh_output_written_before(const RecordInstance* record);

// Stores a record's start in a list-mode table; answers 1 when the table is now full.
inline int vh_address_append(RecordAddressTable* table, char* start) {
  *table->cursor++ = start;
  return ++table->count >= table->capacity ? 1 : 0;
}
// Puts a table into list mode when it is not already.
void vh_address_list_mode(RecordAddressTable* table);
// Puts a table into slot mode with the slot size.
void vh_address_slot_mode(RecordAddressTable* table, int64_t slotSize);
