// The copy application: records move from the input to the outputs without sorting. This file
// holds the application's holder and run (dispatched for application type 3): the copy loop from
// files to files, and the record paths that involve the caller: file records fetched one by one
// by the caller, records the caller releases into files, and records taken from the caller's
// input routine block by block.
//
// The CopyControl lives in the invocation's general area from the set-up to the end of the
// invocation; per record nothing is allocated: the routine's records are stored back to back in
// one block (a 2-byte big-endian length in front of each) and handed out from there.
#pragma once

#include <cstdint>

#include "engine/tasks/vhcma.h"

struct RecordInstance;
struct RecordProcessingControl;

struct StateRecord;
struct RunStatistics;
struct CallerInputTable;
struct FileBlockReadState;
struct FileOutputs;
struct RecordBlock;
struct FileOutputSet;
struct FetchedRecords;

// The holder of a merge or copy application (one per kind and invocation).
struct ApplicationHolder {
  RunStatistics* statistics;  // made by the first statistics call
  void* control;              // the application's control block
};

// The run's plan for the sort core as the merge and copy applications fill it.
struct RunPlan {
  int64_t memoryLimit;     // the task's limit in bytes, at most the largest signed 64-bit value
  int32_t callerInvolved;  // 1 when the caller releases or fetches records, 0 between files
};

// Fills the plan from the task's memory limit (0 or less: none) and the caller's part in the run.
void vh_run_plan_init(RunPlan* plan, double memoryLimit, int32_t callerInvolved);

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
  // Files read by the copy itself (the copy loop and the caller's fetch): the inputs' read
  // state, and the file outputs of the loop and of released records.
  FileBlockReadState* read;
  FileOutputs* outputs;
  // Released records gathered in the internal form until the block is handed to the outputs.
  RecordBlock* released;
  int32_t variable;
  int32_t recordLength;
  int32_t ended;                  // inputs and outputs are closed
  // A fetched target that reformats or re-separates its records: the run's processing control
  // whose caller writer lays each record out, and that target's record.
  const RecordProcessingControl* fetchLayout;
  RecordInstance* fetchRecord;
  // The laid-out records of the last record set (each behind its 2-byte length), and their
  // addresses; grown to the largest block.
  char* fetchSetBytes;
  int64_t fetchSetSize;
  char** fetchSetRecords;
  int32_t fetchSetCapacity;
  FileOutputSet* whole;  // the rest of the copy mapped as one set by mode 2, or none
  int64_t memoryLimit;   // the task's memory limit, 0 without one
};

// Runs a copy task (application type 3). state->task is freed by the set-up. File inputs to
// file outputs run the copy loop (the high-speed filter: VARNHOLT_HIGH_SPEED_FILTER above 0,
// the default); file inputs fetched by the caller and records released by the caller into files
// move through the CopyControl's blocks, as do the records of the caller's input routine fetched
// by the caller. Other combinations go through the sort core's run in their input order.
void vhcopy_run(StateRecord* state);

// Set-up of file inputs whose records the caller fetches: the inputs are opened, the first
// block is read at the caller's first fetch.
void vh_copy_setup_files(StateRecord* state, CopyControl* c);

// Set-up of records the caller releases into files: the outputs are opened now, the records are
// gathered in a block as they come.
void vh_copy_setup_released(StateRecord* state, CopyControl* c);

// 1 when VARNHOLT_HIGH_SPEED_FILTER allows the high-speed filter: unset, or a decimal number
// above 0.
int vh_high_speed_filter_allowed();

// The next block of the copy's records as a record set for the caller: 1 when a set was given, 0
// at the end of the input (an empty set). sources, when given, receives the numbers of the
// records' inputs beside the set (valid as the set), none where the block keeps none. Mode 2
// hands every record not yet handed out in one set (valid until the next call), read to the end
// of the input; 0 and an empty set when none is left.
struct ReturnedRecordSet;
int vhcopy_return_set(ReturnedRecordSet* set, int mode, const uint16_t** sources = nullptr);
// 1 when the invocation's copy reads its inputs' blocks for the caller (vhcopy_return_set serves
// it), else 0.
int vhcopy_reads_blocks();

// A record-set writer: takes one batch of records described as a record set (count 0 at the end).
using RecordSetWriter = void (*)(void* target, ReturnedRecordSet* set);

// Hands the copy's next block of records on to the writer as one record set (empty blocks are
// passed over): 1 when a set was handed on, 0 at the end of the input, when the writer was given
// an empty set.
int vh_copy_to_record_sets(RecordSetWriter writer, void* target);

// One record released by the caller (varn_release_record): gathered into the block, which goes
// to the outputs when full. A length outside the records' range is message 270.
void vhcopy_release_record(const char* record, int length);
// Releases the area's records from *next up to end (vhfetch.h), the copy's controls looked up
// once; *next is left at a record that raised.
void vhcopy_release_records(const FetchedRecords* area, int32_t* next, int32_t end);

// The caller's last record was released: the last block goes to the outputs, which are closed.
void vhcopy_release_end();

// The copy's own path of a released record and of the release end: the record is gathered in
// the block, which goes to the outputs when full; at the end the last block goes out and the
// outputs are closed.
void vh_copy_release_record(const char* record, int length);
void vh_copy_release_end();

// 1 while the copy takes released records through its own block (not through the sort core).
int vhcopy_releasing();

// The next record for a caller that fetches records (the wrapped path of varn_return_record,
// through vh_copy_next_record unless a sort runs):
// 1 when a record was delivered, 0 at the end of the data (*length 0). A buffer shorter than the
// record gets its first *length bytes, warning 348 (buffer size, record number, record length)
// and *length stays the number of bytes delivered.
int vhcopy_return_record(char* buffer, int* length);

// The fast path: 0 when the next record of the current block fitted the caller's buffer and was
// delivered, 1 when the wrapped path must run.
int vhcopy_return_record_fast(char* buffer, int* length);
// The fast path looped into the area (vhfetch.h) over the copy's control, looked up once: stops
// where the area is full or the fast path declines.
void vhcopy_return_records_fast(FetchedRecords* area);

// The next record of the copy's input for a caller that fetches records: 1 when a record was
// given, 0 at the end of the input (*length 0, and every later call answers the same). A buffer
// shorter than the record gets its first *length bytes and warning 348 (buffer size, record
// number, record length); *length becomes the number of bytes given.
int vh_copy_next_record(CopyControl* c, char* buffer, int* length);

// The next record of the current block into the caller's buffer: 0 when given (*length its
// length), 1 when the copy is finished, the block is used up, or the buffer is too short (the
// record stays for the next call).
int vh_copy_return_record(char* buffer, int* length, CopyControl* c);

// The copy's statistics block, made on the first call; none without a copy.
RunStatistics* vhcopy_statistics();

// Ends the copy at varn_end: clears the holder.
void vhcopy_end();

// The invocation joins the list of invocations its second I/O package serves (once); the node
// answered is what vh_unregister_io_package takes to remove it again.
struct EngineListNode;
EngineListNode* vh_register_io_package(int32_t handle);
void vh_unregister_io_package(EngineListNode* node);
// 1 while the started or the second request list of the invocation's I/O package holds a request.
int vh_io_packages_busy();

// The invocation's copy holder, or none.
ApplicationHolder* vhcopy_holder();
