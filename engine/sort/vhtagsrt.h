// Tag sort: sorting keys with tags that tell where each record lies in its input file when
// sortwork is too small for the records themselves; the merge re-reads the records by their
// tags. This file decides whether the tag sort is done.
#pragma once

#include <cstdint>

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
