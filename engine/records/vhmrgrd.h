// The per-input reader tables of a merge over its own blocks: one entry per merge input, with
// one entry per source of the input, and the refill of one merge input through its entry. The
// merge builds the table once its inputs' buffers stand (vhusmin), refills an input whose block
// it has used up through vhfdb, and frees the table (closing every reader) at its end.
#pragma once

#include <cstdint>

struct DirectMerge;
struct FileBlockReadState;
struct FileInputEntry;
struct FileInputList;

// Kinds of merge inputs.
constexpr int32_t kMergeInputFiles = 1;
constexpr int32_t kMergeInputCallerRecords = 3;

// States of a merge input's entry.
constexpr int32_t kMergeInputNotRead = -3;
constexpr int32_t kMergeInputReading = 1;
constexpr int32_t kMergeInputEnded = 0;

struct MergeInputEntry;

// One source of a merge input.
struct MergeSourceEntry {
  MergeInputEntry* input;  // the merge input the source belongs to
  int32_t state;           // 1 when made
  int32_t index;           // of the source in its merge input, from 0
  FileInputEntry* source;
};

struct MergeInputEntry {
  int32_t sourceCount;
  int32_t sourceKind;            // kMergeInputFiles
  FileInputList* inputNode;      // the input's list of sources
  int32_t state;                 // kMergeInputNotRead, kMergeInputReading or kMergeInputEnded
  int64_t blocksRead;            // refills that gave records
  int64_t recordsRead;           // records the refills gave
  DirectMerge* merge;
  FileBlockReadState* reader;    // the input's read state (the merge's)
  MergeSourceEntry* sources;     // sourceCount entries
};

// The table of the merge's count inputs (inputs[i] the sources of input i, read by
// merge->inputs[i]): every entry in state kMergeInputNotRead, its counters 0, every source entry
// in state 1. Invocation memory; freed by vhmerge_tables_free.
MergeInputEntry* vhmerge_tables_build(DirectMerge* merge, FileInputList** inputs, int32_t count);

// Closes the reader of every entry (also when already closed) and frees the table; a null table
// does nothing.
void vhmerge_tables_free(int32_t count, MergeInputEntry* table);

// Refills the merge input at index: reads its next blocks until one holds records or every
// source has ended. Answers the records of the block (the reader's block); *ended becomes 1 when
// the input has ended (its reader is then closed and the entry is kMergeInputEnded). An input
// that has ended answers 0 at once. Records released by the calling program do not reach a
// merge over its own blocks (a not-built stop); any other kind is internal error "VHFDB" 1.
int32_t vhfdb(int32_t kind, MergeInputEntry* table, int32_t index, int32_t* ended);
