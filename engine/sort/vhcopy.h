// The copy application: records move from the input to the outputs without sorting. This file
// holds the application's holder and run (dispatched for application type 3) and the record
// paths that involve the caller: records fetched one by one by the caller, taken from the
// caller's input routine block by block.
//
// The CopyControl lives in the invocation's general area from the set-up to the end of the
// invocation; per record nothing is allocated: the routine's records are stored back to back in
// one block (a 2-byte big-endian length in front of each) and handed out from there.
#pragma once

#include <cstdint>

#include "engine/sort/vhcma.h"

struct StateRecord;
struct RunStatistics;
struct CallerInputTable;

// The holder of a merge or copy application (one per kind and invocation).
struct ApplicationHolder {
  RunStatistics* statistics;  // made by the first statistics call
  void* control;              // the application's control block
};

struct CopyControl {
  CallerInputTable* callerInput;  // the caller's input routine, or none
  char* block;                    // records stored back to back, each after its 2-byte length
  int64_t blockSize;
  char** records;                 // the stored records of the current block
  int32_t count;
  int32_t capacity;
  int32_t handedOut;              // records of the current block already handed out
  int32_t endOfInput;             // the input has no more records
  int32_t finished;               // the return side was closed
  char* fetchBuffer;              // the routine's buffer: the input's longest record
  int32_t longest;
  int32_t handle;                 // the invocation the routine's records belong to
  // Input statistics (a copy delivers what it reads).
  int64_t recordsIn;
  int64_t bytesIn;
  int32_t longestIn;
};

// Runs a copy task (application type 3). state->task is freed by the set-up. Records of the
// caller's input routine fetched by the caller move through the CopyControl; file inputs and
// records released by the caller go through the sort core's file road in their input order.
void vhcopy_run(StateRecord* state);

// The next record for a caller that fetches records (the wrapped path of varn_return_record):
// 1 when a record was delivered, 0 at the end of the data (*length 0). A buffer shorter than the
// record gets its first *length bytes, warning 348 (buffer size, record number, record length)
// and *length stays the number of bytes delivered.
int vh_copy_next_record(char* buffer, int* length);

// The fast path: 0 when the next record of the current block fitted the caller's buffer and was
// delivered, 1 when the wrapped path must run.
int vh_copy_return_record(char* buffer, int* length);

// The copy's statistics block, made on the first call; none without a copy.
RunStatistics* vhcopy_statistics();

// Ends the copy at varn_end: clears the holder.
void vhcopy_end();

// The invocation's copy holder, or none.
ApplicationHolder* vhcopy_holder();
