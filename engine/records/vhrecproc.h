// The input side's record procedures: their calling convention, the file position they share
// with the block I/O drivers, their counters and the format descriptors of the fixed, stream and
// variable organisations.
//
// An input record procedure cuts the valid bytes of an input buffer into records: it writes one
// pointer (and, for stream and measured records, one length) per delivered record, leaves an
// unfinished record unconsumed, and updates the input's counters once per call. Failures are
// raised as numbered messages; the result is always 42.
#pragma once

#include <cstdint>

#include "engine/definitions/RecLevelProcInfo.h"

struct RecordInstance;
struct ValueEvaluationState;

// The place of the next unconsumed byte of an input: 512-byte unit from 1, byte 1-512.
struct FilePosition {
  uint64_t unit;
  int32_t byte;
};

// One entry per delivered record: the unit of its first byte (low 32 bits) and its offset 0-511;
// or, with a record prefix, the record's own first six bytes.
struct RecordPositionEntry {
  uint64_t unit;
  uint16_t offset;
};

struct InputCounters {
  double recordsRead;           // delivered plus discarded
  double recordsDiscarded;      // too short
  double recordsKept;           // block procedures
  int32_t longestDelivered;
  double bytesRead;             // data bytes, without headers and terminators
  double bytesDiscarded;
  double bytesKept;
  double bytesKeptWithOverhead;
  int32_t longestRead;          // before truncation
  int32_t longestStored;        // block procedures
  int32_t lock;                 // held while a builder adds its batch's counts
};

// An input record procedure: cuts up to *count records from *cursor (available bytes) into
// pointers, and lengths where records vary; positions, when given, receive their input positions.
using InputRecordProcedure = int (*)(FilePosition* position, RecLevelProcInfo* info,
                                     RecordInstance* record, ValueEvaluationState* state,
                                     int64_t available, char** pointers, int32_t* lengths,
                                     RecordPositionEntry* positions, char** cursor,
                                     int32_t* count);

// The delimiters a delimited input describes; only what the stream procedure reads.
class DelimitedFieldScanner;

struct DelimitedScanInfo {
  int32_t noTerminatorsInFields;   // terminators never occur inside field data
  const uint8_t* separator;
  int32_t separatorLength;
  const uint8_t* leading;          // characters (of width bytes) that may precede an enclosed field
  int32_t leadingCount;
  uint8_t opens[256];              // width 1: opening characters
  uint8_t closing[256];            // width 1: the closing character of each opening one
  // The rest of the delimited-record descriptor (vhdlminf.h).
  int32_t delimitedFlag;           // 1 made from delimiter options, 0 undelimited
  const uint8_t* delimiterTable;   // 256 flags: bytes that start a delimiter
  int32_t firstByte;               // the delimiter's first byte
  uint8_t blank[4];                // blank and tab, one character of the encoding each
  uint8_t tab[4];
  int32_t whitespaceCount;         // 2
  int32_t width;                   // bytes per character of the encoding
  int32_t blankSeparated;          // fields are separated by blanks and tabs
  int32_t* fieldPositions;         // per-record field positions, or none
  int32_t maxFields;
  int32_t settingWords[2];         // record-procedure set-up values
  int32_t enclosed;                // 1: the options have enclosing pairs
  int32_t encoding;
  void* bufferIo;                  // the input's buffer I/O object, or none
  DelimitedFieldScanner* scanner;  // the file's field scanner, owned by the run's collector
  // Where the first field starts in a record: 0 in the records as read; in records an input
  // reformat reshaped, the place of the first delimited field it keeps.
  int32_t recordStart;
  // Characters of two or four bytes: the enclosing pairs, each its opening then its closing
  // character of width bytes (pairCount pairs; a later pair with the same opening character
  // wins). One-byte characters use opens and closing, and have none here.
  const uint8_t* pairs;
  int32_t pairCount;
};

struct FixedInputFormat {
  int32_t prefixLength;
  int32_t recordLength;
  int32_t recordsToSkip;
  int32_t unblocked;
  int32_t blockSize;
  int32_t alignment;
  void* indexedExtension;
  void* relativeExtension;
  DelimitedScanInfo* delimited;
  int32_t lengthAdjustment;
};

// The terminator characters of a stream input (kind 4). Entry 3 directly followed by entry 0
// forms one two-character terminator.
struct TerminatorList {
  const uint8_t* entries;   // count entries of width bytes each
  int32_t count;
  uint8_t table[256];       // width 1: 1 for each terminator byte
};

// An over-long stream record whose terminator has not been found yet.
struct OverlongRecordCarry {
  double bytes;             // 0 when none is open
  int32_t maxLength;
  double recordNumber;      // the number of the record delivered truncated
};

struct StreamInputFormat {
  int32_t terminatorKind;   // 4 a set of characters, 5 one literal sequence
  int32_t maxLength;
  int32_t minLength;
  OverlongRecordCarry* carry;
  int32_t recordsToSkip;
  int32_t keepNul;
  int32_t alignment;
  DelimitedScanInfo* delimited;
  int32_t literalLength;
  const uint8_t* literal;
  int32_t width;            // 1, 2 or 4
  TerminatorList* terminators;
};

// The state of blocked, spanned records with descriptor words.
struct MvsState {
  int32_t state;            // 0 none, 1 a record being assembled, 2 passing over a truncated one
  int32_t leftInBlock;
  int32_t toCarry;
};

struct VariableInputFormat {
  int32_t prefixLength;
  int32_t countedHeaderBytes;
  int32_t maxLength;
  int32_t minLength;
  int32_t recordsToSkip;
  int32_t unblocked;
  int32_t blockSize;
  int32_t alignment;
  int32_t headerSize;       // 2 or 4
  int32_t microFocus;
  int32_t microFocusFileHeader;
  int32_t nativeLengthWord;
  void* indexedExtension;
  int32_t carriedBytes;
  void* relativeExtension;
  DelimitedScanInfo* delimited;
  MvsState* mvs;            // set for blocked records with descriptor words
  int32_t lengthCountsTwo;
  void* measuredLayout;
  int32_t mode;             // 1: records are measured by the layout
  void* bufferApiIo;
  int32_t bufferApiSetting;
  // A record descriptor whose record iterator cuts the records (the set-of-values records a
  // database source hands over), or null.
  void* recordDescriptor;
};

struct KeyDescList;
struct RecordProcessingDescriptor;

// What a block procedure knows of the record set it fills: where a key address entry points
// within a record, the layout's shortest-record fields, whether the sort core's per-record
// post-processing must run, and the keys whose null indicators are checked.
struct RecordSetInfo {
  int32_t entryOffset;
  int32_t* shortestRecord;
  int32_t* globalShortest;
  int32_t postProcess;
  const KeyDescList* keys;
  int32_t nullChecking;
  RecordProcessingDescriptor* processing;
  uint8_t padByte;                 // the key information's pad byte
  int32_t numericKeyMinimum;       // shortest record that holds every numeric key field
};

// Block procedures of input mode 0 (ten arguments) and 1 (fourteen arguments).
using BlockProcedure = int (*)(FilePosition* position, RecLevelProcInfo* info,
                               RecordSetInfo* set, RecordInstance* record,
                               ValueEvaluationState* state, int64_t available,
                               unsigned char** table, char** cursor, int32_t* count,
                               int32_t* nullKey);
using BlockProcedure14 = int (*)(FilePosition* position, RecLevelProcInfo* info,
                                 RecordSetInfo* set, RecordInstance* record,
                                 ValueEvaluationState* state, int64_t available,
                                 int64_t shortFree, unsigned char** table, char** cursor,
                                 char** shortCursor, int32_t* count, unsigned char** shortTable,
                                 int32_t* shortCount, int64_t* consumed);

// Passes over the fixed format's records still to skip at the start of what *cursor holds, at
// most room per cut (the entries written into the table are to be overwritten): *position,
// *available and *cursor move past them and no counter moves. A skip the bytes cannot finish
// stays in the format for the next buffer.
void vh_skip_block_records(FilePosition* position, FixedInputFormat* format, int64_t* available,
                           unsigned char** table, char** cursor, int32_t room,
                           int32_t entryOffset);
// Fixed-length records cut straight into key address entries (blocks as vhbrrff); leading
// records still to skip are passed over first (vh_skip_block_records).
int vh_cut_fixed_block(FilePosition* position, RecLevelProcInfo* info, RecordSetInfo* set,
                       RecordInstance* record, ValueEvaluationState* state, int64_t available,
                       unsigned char** table, char** cursor, int32_t* count, int32_t* nullKey);
// Records already in internal form, through the move-block procedures.
int vh_block_proc_fixed_wrapper(FilePosition* position, RecLevelProcInfo* info,
                                RecordSetInfo* set, RecordInstance* record,
                                ValueEvaluationState* state, int64_t available,
                                unsigned char** table, char** cursor, int32_t* count,
                                int32_t* nullKey);
int vh_block_proc_variable_wrapper(FilePosition* position, RecLevelProcInfo* info,
                                   RecordSetInfo* set, RecordInstance* record,
                                   ValueEvaluationState* state, int64_t available,
                                   unsigned char** table, char** cursor, int32_t* count,
                                   int32_t* nullKey);
int vh_block_proc_sorter_wrapper(FilePosition* position, RecLevelProcInfo* info,
                                 RecordSetInfo* set, RecordInstance* record,
                                 ValueEvaluationState* state, int64_t available,
                                 int64_t shortFree, unsigned char** table, char** cursor,
                                 char** shortCursor, int32_t* count, unsigned char** shortTable,
                                 int32_t* shortCount, int64_t* consumed);
// The level procedures of a multi-process run's phase-1 processor: the internal record builder
// (a: vhbkrfm, b: vhbkatst for the stream inputs the set-up selects) whose built records are
// handed to the multi-process output writer. That writer is not built: message 1402.
int vh_level_proc_mpp_write_a(RecLevelProcInfo* input, RecLevelProcInfo* processing,
                              RecordInstance* record, ValueEvaluationState* state, char** pointers,
                              int32_t* lengths, RecordPositionEntry* addresses,
                              int32_t* sourceIndex, int64_t bytesFree, unsigned char** tableCursor,
                              int32_t* count, int32_t* room, char** storageCursor,
                              int32_t* nullKey);
int vh_level_proc_mpp_write_b(RecLevelProcInfo* input, RecLevelProcInfo* processing,
                              RecordInstance* record, ValueEvaluationState* state, char** pointers,
                              int32_t* lengths, RecordPositionEntry* addresses,
                              int32_t* sourceIndex, int64_t bytesFree, unsigned char** tableCursor,
                              int32_t* count, int32_t* room, char** storageCursor,
                              int32_t* nullKey);
// Variable records cut straight into key address entries; records shorter than the key are
// copied, padded, into the short-record area. Answers 0 the data ran out, 1 the entries are
// full, 2 the short-record area or its entries are full.
int vhbk1vb(FilePosition* position, RecLevelProcInfo* info, RecordSetInfo* set,
            RecordInstance* record, ValueEvaluationState* state, int64_t available,
            int64_t shortFree, unsigned char** table, char** cursor, char** shortCursor,
            int32_t* count, unsigned char** shortTable, int32_t* shortCount, int64_t* consumed);

// The header value of a variable record at p by the format's header form (Micro Focus padding
// in *padding); a Micro Focus header without its 0x40 flag raises 566.
int32_t vh_variable_header_value(const VariableInputFormat* format, const uint8_t* p,
                                 int32_t* padding);

// Moves a position on by the bytes consumed.
inline void vh_advance_position(FilePosition* position, int64_t consumed) {
  const uint64_t t = static_cast<uint64_t>(consumed) + static_cast<uint64_t>(position->byte) - 1;
  position->unit += t / 512;
  position->byte = static_cast<int32_t>(t % 512) + 1;
}

// Rounds up to the alignment: 1, 2, 4, 8 and 16 by masking, any other positive value by modulus.
inline int64_t vh_round_to_alignment(int64_t value, int32_t alignment) {
  switch (alignment) {
    case 0:
    case 1: return value;
    case 2: case 4: case 8: case 16: return (value + alignment - 1) & ~static_cast<int64_t>(alignment - 1);
    default: {
      const int64_t rest = value % alignment;
      return rest == 0 ? value : value + alignment - rest;
    }
  }
}

// Skipping leading records: when the format still has records to skip, the procedure runs itself
// over the buffer until they are skipped or the buffer gives no more, with its counters and
// room restored afterwards and the limits (when given) opened to 65535 and 0. Answers 1 when
// skipping took place; the caller's arguments then describe what is left.
int vh_skip_records(InputRecordProcedure procedure, int32_t* recordsToSkip, int32_t* maxLength,
                    int32_t* minLength, FilePosition* position, RecLevelProcInfo* info,
                    RecordInstance* record, ValueEvaluationState* state, int64_t* available,
                    char** pointers, int32_t* lengths, RecordPositionEntry* positions,
                    char** cursor, int32_t* count);

// The input record procedures of the organisations.
int vhbrrff(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
            ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
            RecordPositionEntry* positions, char** cursor, int32_t* count);
int vhbrrfs(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
            ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
            RecordPositionEntry* positions, char** cursor, int32_t* count);
int vhbrrfv(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
            ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
            RecordPositionEntry* positions, char** cursor, int32_t* count);
int vhbrmvsv(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
             ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
             RecordPositionEntry* positions, char** cursor, int32_t* count);
int vhbrtodo(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
             ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
             RecordPositionEntry* positions, char** cursor, int32_t* count);
// Indexed and relative organisations are not provided: internal errors VHBRRFI and VHBRRFR.
int vhbrrfi(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
            ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
            RecordPositionEntry* positions, char** cursor, int32_t* count);
int vhbrrfr(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
            ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
            RecordPositionEntry* positions, char** cursor, int32_t* count);

// Chooses the input record procedure of an input by its code and format descriptor.
InputRecordProcedure vhrtbfn(const RecLevelProcInfo* info);

// The record number of messages: records read before the buffer + 1 + records already delivered
// or discarded in this call.
double vh_record_number(const RecordInstance* record, double doneInCall);

// Output headers of variable records.
void vh_compute_output_record_layout(int32_t dataLength, int32_t maxLength, int32_t minLength,
                                     int32_t headerSize, int32_t trailingWord, int32_t alignment,
                                     int32_t microFocus, int32_t* tooLong, int32_t* tooShort,
                                     uint16_t* headerFlags, int32_t* padCount, int32_t* padding,
                                     int32_t* clampedLength, int32_t* totalSize);
char* vh_put_length_prefix(char* destination, int32_t dataLength, int32_t native,
                           uint16_t headerFlags, int32_t headerSize);
char* vh_fill_record_header(char* destination, int32_t value, int32_t valueFlag, int32_t count1,
                            char fill1, int32_t count2, char fill2);
