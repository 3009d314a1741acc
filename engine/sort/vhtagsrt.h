// Tag sort: sorting keys with tags that tell where each record lies in its input file when
// sortwork is too small for the records themselves; the merge re-reads the records by their
// tags. This file decides whether the tag sort is done.
#pragma once

#include <cstdint>

#include "engine/records/vhoutfmt.h"

struct SortworkSet;

// 1 to do the tag sort, 0 to do the record sort, given the free sortwork blocks (updated when
// the operator frees space) and the two needs in blocks of the I/O block size. The record
// lengths come from the record-processing settings. Messages: the degradation factor (67 or
// 518), 517 and 423 when the record sort does not fit; 96 and 429 as warnings, or with the
// operator's question where there is an operator; 96 at severity 1024 when the question fails.
int vh_tag_sort_space_check(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                            double tagSortNeed);

// The same with the record lengths given: the planning length and the longest length.
int vh_tag_sort_choice(SortworkSet* sortwork, double* freeBlocks, double wholeRecordNeed,
                       double tagSortNeed, int32_t planningLength, int32_t longestLength);

// Asks the operator for a tag sort (7) or a record sort (6); 0 when there is no operator to
// ask, a negative answer when the question failed, another answer when space was freed.
int vh_ask_tag_or_record_sort();

struct ErrorFrame;
struct FileRequest;
struct MergeOutputBlock;
struct OutputFileControl;
struct OutputTargetSet;
struct TagInput;

// The inputs a tag sort's records are read back from, and the area they are read into.
struct TagSortInputs {
  TagInput* inputs;
  int32_t count;
  int32_t tagLength;      // 6, or 7 when the seventh byte names the input
  int32_t variable;       // 1: the outputs read each record from its 2-byte length
  char* reread;           // the re-read area: room for at least one longest record
  int64_t rereadBytes;
  int32_t longest;        // the longest record
  char** records;         // the re-read records of one batch
  int32_t recordCapacity; // entries of records
};

// Writes the records of one merged block of tags (each address the tag, its record's length in
// the 2 bytes in front) to every file output, in the block's order: the records are read back
// from their inputs in batches, each output takes them through its selection and record
// procedure, and its buffer's whole blocks are written as it fills. With last set (the merge's
// last block) every output's buffer is written out after the block. A tag sort with
// summarisation is internal error "VHTAGSO" 1. Empties the block.
void vhtagso(MergeOutputBlock* block, OutputTargetSet* outputs, int summarises,
             TagSortInputs* inputs, int last);

// Writes length bytes at the output's next position and counts the blocks they take; *request
// is the write in flight (none for an output written through its descriptor, which is written
// at once). A full device is message 201 through the file layer's check. A record dropped
// while writing (99) is counted on the output and the write goes on (see the drop handler).
void vh_output_write(OutputFileControl* output, char* data, int64_t length, FileRequest** request);
// The same, then waits for the write and checks it.
void vh_output_write_wait(char* data, int64_t length, OutputFileControl* output);
// The error-frame handler of the writes: message 99 is lowered to severity 32, the record
// counted as dropped on the output being written (not written, its bytes moved to the dropped
// bytes), the pending messages reported, and the raiser continues; every other message goes to
// the next frame.
int vh_output_write_drop_handler(ErrorFrame* frame, int* result);

struct RecordProcessingControl;

// A record-level descriptor of an input of a tag sort (kind 4): where a record's length and
// data lie in the input's organisation (kind 1 fixed: the one length; kind 2 stream: offset and
// length; kind 4 variable: start, offset and length).
struct TagInputDescriptor {
  int32_t kind;         // 4
  int32_t formatKind;   // the input's organisation: 1, 2 or 4
  int32_t start;
  int32_t offset;
  int32_t length;
};

// The tag layout of a tag sort in the record-processing set-up.
struct TagLayout {
  int32_t tagLength;         // 6, or 7 with two or more inputs (the seventh byte names the input)
  int32_t inputNumbered;     // 1 with two or more inputs
  int32_t storedLength;      // a stored entry: the tag, with the whole-record switch the key too
  int32_t dataUnit;          // descriptors: the I/O block size, 0 when every input is variable
  int32_t reservedBytes;     // descriptors: 2 bytes reserved in the record format
  TagInputDescriptor* descriptors;  // descriptors: one per input (general memory), else none
};

// Sets the tag layout of a tag sort up: the tag length from the input count, the stored length
// (with wholeRecord the key is stored beside the tag), with descriptors a record-level
// descriptor per input; the stored entry's length and the key builder's working length each
// grow by 16 bytes for the tag entry. An input organisation other than fixed, stream and
// variable is internal error "VHTAINI" 1.
void vhtaini(int wholeRecord, int descriptors, RecordProcessingControl* control,
             TagLayout* layout);

struct TaskDefinition;
struct KeyDescList;
struct KeyPart;
struct SortRunState;
struct InputReadState;
struct OutputFileControl;
struct RecordInstance;

// The further conditions of a tag sort on the task and its whole-record set-up: at least one key
// part, compared where it lies in the record; no summary; at most 255 inputs, each a regular,
// uncompressed file that can be read again by position; records of at most 65535 bytes. 1 when
// they hold.
int vh_tag_sort_possible(TaskDefinition* task, const RecordProcessingControl* control);

// The tag layout of the record-processing set-up of a tag sort: the stored entry is the key
// parts, the record's 2-byte length and the tag; the settings' sort and work lengths become that
// entry's (with the tag entry's 16 bytes). Stores the layout in the control.
void vh_tag_mode_setup(RecordProcessingControl* control);

// One tag sort through the sort core. Stored records are tag records of one fixed length: every
// key part's bytes (the missing tail of a short record filled with the pad byte) one after the
// other, then the record's length in 2 bytes and its tag; the run compares the parts where they
// lie in that record. The merge hands blocks of tag records to vh_tag_run_write, which reads the
// records back from the inputs for the outputs.
struct TagSortRun {
  int32_t tagLength;
  int32_t keyLength;        // bytes of the key parts in a tag record
  int32_t recordLength;     // keyLength + 2 + tagLength
  int16_t partCount;
  const KeyPart* parts;     // the task's parts over the records as read
  int32_t* places;          // each part's offset in the tag record
  uint8_t padByte;
  unsigned char* built;     // the tag record being built
  // Phase 1: the read state of the input buffer being cut, the range handed to the cut, its
  // offset in the input, the input's number, and where the input's unfinished end lies.
  const InputReadState* reading;
  const unsigned char* rangeStart;
  const unsigned char* rangeEnd;
  uint64_t rangeOffset;
  uint64_t restOffset;
  int32_t input;
  // The merge: the inputs opened again by name, and the outputs.
  char** names;
  TagSortInputs inputs;
  OutputTargetSet* outputs;
};

// Makes the tag sort of a run whose control has a tag layout: the run's record form becomes
// the tag record (fixed length) and its comparison the parts' places in it.
TagSortRun* vh_tag_run_prepare(SortRunState* run, const RecordProcessingControl* control,
                               const KeyDescList* keys);

// Phase 1: the buffer reads whose positions the tags take.
void vh_tag_run_follow(TagSortRun* tag, const InputReadState* reading);
// Phase 1: [begin, end) of input number input is about to be cut; begin is the read state's
// data start.
void vh_tag_run_range(TagSortRun* tag, const unsigned char* begin, const unsigned char* end,
                      int32_t input);
// Phase 1: the input's unfinished last record starts at rest (it is completed in a copy).
void vh_tag_run_rest(TagSortRun* tag, const unsigned char* rest);
// Phase 1: the tag record of a record of the current range (data inside it, or the completed
// last record); valid until the next call.
const unsigned char* vh_tag_run_record(TagSortRun* tag, const unsigned char* data,
                                       int32_t length);

// The outputs of a sort of files, as the merge's writer keeps them.
struct TagRunOutputs {
  RecLevelProcInfo* processing;
  RecLevelProcInfo** levels;
  OutputRecordProcedure* procedures;
  RecordInstance* records;
  OutputFileControl** outputs;
  int32_t count;
};

// Writes a merged block of tag records (their data addresses) to every output through vhtagso.
void vh_tag_run_write(TagSortRun* tag, const unsigned char* const* records, int32_t count,
                      const TagRunOutputs* outputs);

// Closes the inputs opened again for reading the records back.
void vh_tag_run_end(TagSortRun* tag);
