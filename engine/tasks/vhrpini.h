// The invocation's record-processing control: how records enter, are carried through the sort
// core and leave. For every input its record-level information, input record procedure and block
// procedure; for every output its record-level information and output procedure; in between the
// run's processing descriptor (the internal record's lengths), the settings and the memory
// reservation that planning, merge and summary code read, and the record movers.
//
// The control lives in the invocation's general area until the invocation ends.
#pragma once

#include <cstdint>

#include "engine/definitions/RecLevelProcInfo.h"

struct TaskDefinition;
struct KeyInformation;
struct RecordInstance;
struct ValueEvaluationState;
struct RecordPositionEntry;
struct KeyControl;
struct KeyCompareHeader;
struct SelectionBlock;
struct ProcessingContext;
using RecordSideContext = ProcessingContext;
struct OutputReformatPlan;
struct FileInputEntry;
struct InputCounters;
struct InputReformat;
struct TagLayout;
struct GeneratedInputLayout;
struct OutputEntry;
struct InputEntry;

struct RecordProcessingSettings {
  int32_t bufferRecordLength;
  int32_t workLength;
  int32_t sortLength;
  int32_t keyAreaLength;
  double estimatedRecords;
  uint32_t variableInternal;
  int32_t maximumRecordLength;
  uint32_t haveSizeEstimate;
  uint32_t sizeEstimate;
  int32_t sequenceWork;
  int32_t entryOverhead;
  int32_t outputLength;
  int32_t processingOverhead;
  int32_t limitsActive;
  int32_t parallelInputAllowed;
};

struct MemoryReservation {
  int32_t bufferRecordLength;
  int32_t maximumRecordLength;
  int32_t entryOverhead;
  int32_t unused;
  uint32_t haveSizeEstimate;
  uint32_t sizeEstimate;
  uint32_t variableInternal;
  int32_t outputLength;
  int32_t workLength;
  int32_t sortLength;
  int32_t expectedOutputLength;
  int64_t summaryBufferBytes;
  void* summaryBuffer;
  int64_t summaryBufferSize;
  int64_t spannedExtra;
  int32_t largestCallerOutput;
  int32_t markerBytes;
  int32_t anyUnspannedOutput;
  int32_t largestUnspannedBlock;
  int32_t anyOutputHook;
  double inputStoredBytes;
};

// The check-sequence block of the processing descriptor.
struct CheckSequenceBlock {
  int32_t mode;
  int32_t state;
  unsigned char* cursor;
};

// The run's processing descriptor (the detail of the processing record-level information): the
// internal record's form and lengths.
struct RecordProcessingDescriptor {
  int32_t variableInternal;     // a 2-byte big-endian length leads each internal record
  int32_t keyAreaLength;        // key parts, file number and record prefix
  int32_t lengthAdjustment;
  int32_t summaryFieldCount;
  uint32_t keyLength;           // the key length used as the minimum record length
  int32_t workLength;
  int32_t fixedRecordLength;    // 0 for variable
  int32_t positionPrefix;       // records carry a 6-byte position prefix (2 in the key area)
  int32_t alignment;            // at least 1
  void* summary;
  void* aggregationPass;
  int32_t noSummary;
  void* outputItem;
  KeyInformation* keyInfo;
  CheckSequenceBlock* checkSequence;
  void* ownDelimiters;
  void* delimitedRecordInfo;
  void* inputDelimiters;
  int32_t extraWorkLength;      // bytes reserved behind the data; the first is set to 0
  int32_t smallestRecordLength;
  int32_t* smallestLengthCell;
  int32_t trailer;              // the record's 2-byte file number follows the key parts
  int32_t prefixSize;           // bytes of the record prefix in the key area
};

// Record movers: (context, record pointers, bytes left in the output buffer, count in/out,
// output cursor in/out, continuation out, bytes still to copy out, drop-duplicates flag).
using RecordMover = int (*)(RecordProcessingDescriptor* context, unsigned char** records,
                            int64_t bytesLeft, int32_t* count, unsigned char** cursor,
                            unsigned char** continuation, int64_t* stillToCopy,
                            int32_t dropDuplicates);

// Move-block procedures: (descriptor, bytes available, record-pointer cursor, buffer cursor,
// count in/out).
using MoveBlockProcedure = int (*)(RecordProcessingDescriptor* descriptor, int64_t available,
                                   unsigned char** pointers, unsigned char** cursor,
                                   int32_t* count);

// An input's own limits: its blank records dropped, and at most stopAfter records taken (0: no
// count), both before the task's selection sees its records.
struct InputRecordLimits {
  double stopAfter;
  int32_t dropBlank;
};

struct RecordSelection;

struct RecordProcessingControl {
  RecLevelProcInfo** inputs;
  RecLevelProcInfo** inputLevelInfo;
  void** blockProcedures;
  void** recordProcedures;
  int32_t inputCount;
  KeyInformation* keyInfo;
  RecLevelProcInfo* processingInfo;
  RecordMover moveRecords;
  MoveBlockProcedure moveBlock;
  RecLevelProcInfo** outputLevelInfo;
  void** outputProcedures;
  int32_t outputCount;
  RecordProcessingSettings* settings;
  MemoryReservation* reservation;
  uint32_t recordsCarried;
  uint32_t anyInputLimits;
  uint32_t outputsMarker;
  void* selection;
  int32_t descriptorMode;
  int32_t reserved;
  void* cloneTemplate;  // object cloned once per memory load of layout kind 3, or none
  KeyControl* keyControl;       // the key set-up of the run's keys (none without keys)
  KeyCompareHeader* keyHeader;  // its compare items, in key order
  // The input side's skip and stop-after counts, blank-record drop and /INCLUDE and /OMIT groups,
  // which the run's record source applies to every record read (none without any).
  SelectionBlock* inputSelection;
  RecordSideContext* side;      // the records as read: what keys and conditions are set up over
  // Each input's own stop-after count and blank-record drop, by input (none when no input has
  // them); every reading of the inputs starts from these.
  InputRecordLimits* inputLimits;
  // A tag sort's layout (none for a sort of whole records).
  TagLayout* tagLayout;
  // The selection of the target the caller fetches a sort's records from: its own /INCLUDE and
  // /OMIT groups and the output record count (none when it takes every record).
  RecordSelection* fetchSelection;
  // That target's record-level information (with the reformat plan that lays out the records of
  // the task's groups that reformat), none without such a target.
  RecLevelProcInfo* fetchLevel;
  // The task's input reformat, by input (none without one): records are reshaped as they are
  // cut, and the run carries the reshaped records.
  InputReformat** inputReformats;
  // Each input's generated record layout, by input (none without inputs).
  GeneratedInputLayout** inputLayouts;
  // 1: inputs declare separators or enclosing characters that differ and the task reads their
  // delimited fields: each record carries the number of its input to the keys (located per
  // input as it is stored) and to the targets (which read its fields by that input's).
  int32_t sourcesDelimitedApart;
  // Records the caller releases (or its input routine gives) under the task's input reformat
  // (inputReformats[0]) are reshaped in this record instance as they come; none otherwise.
  RecordInstance* releasedRecord;
  int32_t releasedShortest;  // the lengths a released record may have before it is reshaped
  int32_t releasedLongest;
  // 1: the caller reads the number of each record's input beside the records it fetches (a join
  // side whose inputs the join tells apart): the records carry it as for a target that tests it.
  int32_t sourcesNumbered;
  // 1 or 2: the task is that side of a join, whose inputs' messages name it; 0 otherwise.
  int32_t joinSide;
};

// The task's record-processing set-up: the inputs' record-level information and record
// procedures, the internal record's lengths, the key set-up of the task's keys over the records
// as they are read, the input selection, and every output's record-level information, record
// procedure and record selection, and the task's summary. Writes the input mode (2: records are
// cut by the input record procedures). A tag sort (record mode 2) gets its tag layout as well.
// Inputs are files and the sources the calling program feeds through buffers or readers; outputs
// are files, the program's buffers, writers and following stages, and caller fetches. Input
// reformats, input record numbers and procedure and database sources stop with message 1402.
void vhrpini(TaskDefinition* task, int32_t* inputMode);

// The control of a run whose records the caller releases (or its input routine gives): the
// task's input selection, which every released record passes, and no outputs. Under the task's
// input reformat the records are reshaped as they are released (vhrpini_reshape_released) and
// keys, conditions and fetched outputs read the kept fields where the reshaped records hold
// them; a field they do not hold ends the set-up with 317. The control of the current
// invocation afterwards.
RecordProcessingControl* vhrpini_released_records(TaskDefinition* task, int32_t variable,
                                                  int32_t longest);

// The compare items of the task's keys over records the caller releases (variable up to the
// longest length, or fixed of it), set up as for records read from files; none for a copy.
// keyControl (when given) receives the key control the items were made with: it says how the
// values copied into the key are built.
KeyCompareHeader* vhrpini_released_key_items(TaskDefinition* task, int32_t variable,
                                             int32_t longest,
                                             const KeyControl** keyControl = nullptr);

// The lengths of the records the caller releases under the task's input reformat, as the run
// carries them once reshaped: 1 with the shortest and longest, 0 (nothing written) without an
// input reformat. Before they are reshaped the records have the lengths their source allows.
int vhrpini_released_reshaped(TaskDefinition* task, int32_t* shortest, int32_t* longest);

// Reshapes a record the caller released (or its input routine gave) by the current run's input
// reformat, as records read from files are as they are cut: *record and *length become the
// reshaped record (valid until the next call) and the record is numbered among the released.
// A record whose length the caller's source does not allow ends the run (270); one that would
// be longer than 65535 bytes reshaped is dropped with warning 224 (answer 0). Answers 1, and
// leaves the record as it is, without an input reformat.
int vhrpini_reshape_released(const char** record, int* length);
// The same over the run's record-processing control, looked up once for many records.
int vhrpini_reshape_released_in(RecordProcessingControl* control, const char** record,
                                int* length);

// The current run's input reformat of released records, or none.
const InputReformat* vhrpini_released_reformat();

// The bytes a buffer for the records the caller gives needs when the run carries records of at
// most longest bytes: under an input reformat the records arrive at their source's lengths and
// are reshaped after, so the longer of the two.
int32_t vhrpini_released_buffer_length(int32_t longest);

// The lengths the caller's first source allows a released record: at most its longest length
// (65535 when it gives none), exactly that when its shortest is the same (shortest 0 otherwise).
void vhrpini_released_limits(const TaskDefinition* task, int32_t* shortest, int32_t* longest);

// 1 when a released record passes the current run's input selection (always without one).
// group (when given) receives the number of the task's group that took it (0 without groups).
int vhrpini_keep_released(const char* record, int32_t length, int32_t* group = nullptr);
// The same over the run's record-processing control, looked up once for many records.
int vhrpini_keep_released_in(RecordProcessingControl* control, const char* record,
                             int32_t length, int32_t* group);

// The output side of a sort of records released by the caller (the input side is the caller's):
// a control whose processing information describes the released records as stored (variable
// behind a 2-byte length, or fixed of the longest length) and every output's record-level
// information and record procedure, as vhrpini installs them. Address outputs stop the run
// (not built).
RecordProcessingControl* vhrpini_caller_outputs(TaskDefinition* task, int32_t variable,
                                                int32_t longest);

// Gives each source from first to last (both included) that has no record descriptor yet the
// descriptor of its file (vhrecorddescriptorcreator_for_file with its position from first,
// counted from 0, and the flags), kept in the source and, when slots are given, in the slot of
// its position.
void vhrpini_make_source_descriptors(InputEntry* first, InputEntry* last, int32_t flags,
                                     void** slots);

// The current invocation's control (none before the set-up), its settings and its reservation.
RecordProcessingControl* vhrpini_get_control();

// 1 when a condition of a target's own groups tests the source a record came from (ALIAS), the
// fetched target's too, or the inputs' delimiters differ: the run then carries each record's
// source number to the targets.
int32_t vhrpini_targets_test_source(const RecordProcessingControl* control);

// The builder's key end of the current control, for a phase 1 that stores records as they are
// cut: a record shorter than *discardBelow is discarded with 189; a record shorter than *padTo is
// padded with *fill up to it. Both are 0 when the inputs' shortest possible record reaches the
// key length (no record can fall short), and without a control.
void vhrpini_key_end(int32_t* discardBelow, int32_t* padTo, uint8_t* fill);

// Gives an input's reading entry the input's own limits (input: its number in the task).
void vhrpini_attach_input_limits(const RecordProcessingControl* control, int32_t input,
                                 FileInputEntry* entry);
RecordProcessingSettings* vhrpini_get_settings();
MemoryReservation* vhrpini_get_memory();
// The end of a sort's phase 1 (and the start of a merge), given the first input's counters: the
// reservation takes the bytes stored, the work length of the records seen and the expected output
// length scaled to it, and room for reading tag records back; a sequence check without OUTPUT
// that found a fault ends the run with 380.
void vhrpini_end_accounting(const InputCounters* first);

// The control of the current invocation. In mode 2 (records cut by the input record
// procedures), when no input has a record procedure yet, every input gets the record procedure
// its organisation calls for and the block procedure of records in the internal form, and the
// entry overhead of the settings and the reservation becomes 8.
RecordProcessingControl* vhrpini_install_procedures(int32_t mode);
// Stores the output item of the processing descriptor.
void vhrpini_set_output_item(void* item);
// Hangs a reformat on the first output's organisation descriptor (none without outputs).
void vhrpini_set_reformat_list(OutputReformatPlan* list);
// 1 when records travel as fixed whole blocks: the first block procedure cuts fixed blocks, no
// input size estimate is kept and there is no output item.
int vhrpini_simple_fixed();

// The pad character of an output file whose encoding is given and is not ASCII: *converted
// receives the pad in the file's encoding (general area) and *convertedLength its length, and
// for an EBCDIC file *pad becomes its first byte. Caller outputs (type 4) and files without an
// encoding keep the pad as it is (*converted null, length 0).
void vhrpini_output_pad(int32_t outputType, OutputEntry* entry, uint8_t* pad,
                        unsigned char** converted, int32_t* convertedLength);

uint32_t vhrpini_any_input_limits();
uint32_t vhrpini_outputs_marker();
// Stores the summary buffer and its size.
void vhrpini_set_summary_buffer(void* buffer);
// With a check-sequence block: stores the cursor in it and moves the cursor on by the key area.
void vhrpini_place_sequence_cursor(unsigned char** cursor);

// 1 when the task may run as a tag sort: no input limits, no check-sequence block or extra work,
// no extension of the first input's format, no variable input with a prefix or adjustment.
int vhoktag(TaskDefinition* task);

// The 983 blend between a shortest and a longest length: shortest + trunc((l - s) x 983 /
// ((l - s) + 983)) in single precision, at least 1; the longest when both are equal.
int32_t vhrpini_blend(int32_t shortest, int32_t longest);
// Bytes of summary buffer for a sort length: 2 x sortLength, plus VARNHOLT_SUM_BUFFER_SLOTS
// (default 6, below 1 counted as 1) x sortLength unless only phase 3 summarises.
int64_t vhrpini_summary_buffer_bytes(int32_t sortLength, int32_t phaseThreeOnly);

// The record movers of fixed and variable internal records.
int vh_move_fixed_records(RecordProcessingDescriptor* context, unsigned char** records,
                          int64_t bytesLeft, int32_t* count, unsigned char** cursor,
                          unsigned char** continuation, int64_t* stillToCopy,
                          int32_t dropDuplicates);
int vh_move_variable_records(RecordProcessingDescriptor* context, unsigned char** records,
                             int64_t bytesLeft, int32_t* count, unsigned char** cursor,
                             unsigned char** continuation, int64_t* stillToCopy,
                             int32_t dropDuplicates);

// The move-block procedures over records already in internal form.
int vh_move_fixed_block(RecordProcessingDescriptor* descriptor, int64_t available,
                        unsigned char** pointers, unsigned char** cursor, int32_t* count);
int vh_move_variable_block(RecordProcessingDescriptor* descriptor, int64_t available,
                           unsigned char** pointers, unsigned char** cursor, int32_t* count);

// The internal record builder of ordinary runs (the fourteen-argument level procedure). The
// processing record-level information's format is the RecordProcessingDescriptor.
int vhbkrfm(RecLevelProcInfo* input, RecLevelProcInfo* processing, RecordInstance* record,
            ValueEvaluationState* state, char** pointers, int32_t* lengths,
            RecordPositionEntry* addresses, int32_t* sourceIndex, int64_t bytesFree,
            unsigned char** tableCursor, int32_t* count, int32_t* room, char** storageCursor,
            int32_t* nullKey);

// The builder of a multi-process run's phase-1 processor for stream inputs: as vhbkrfm, with the
// lengths from the length array only, no record prefix and no minimum length (nothing is padded,
// and a record too short for a key field is built with the fill byte instead of discarded).
int vhbkatst(RecLevelProcInfo* input, RecLevelProcInfo* processing, RecordInstance* record,
             ValueEvaluationState* state, char** pointers, int32_t* lengths,
             RecordPositionEntry* addresses, int32_t* sourceIndex, int64_t bytesFree,
             unsigned char** tableCursor, int32_t* count, int32_t* room, char** storageCursor,
             int32_t* nullKey);

// The builder of an index sort: a tag record per record (its key parts, its 2-byte length where
// the key area has room beyond them, the first six bytes of its position entry and, with the
// trailer, the low byte of its file number); the data is read back later. Too-short records are
// discarded with 189 as in vhbkrfm.
int VHBKTAI(RecLevelProcInfo* input, RecLevelProcInfo* processing, RecordInstance* record,
            ValueEvaluationState* state, char** pointers, int32_t* lengths,
            RecordPositionEntry* addresses, int32_t* sourceIndex, int64_t bytesFree,
            unsigned char** tableCursor, int32_t* count, int32_t* room, char** storageCursor,
            int32_t* nullKey);
