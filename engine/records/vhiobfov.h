// Block I/O drivers: turn one input buffer into internal records. The input record procedure
// cuts the buffer into a batch of records, the level procedure builds them into the record
// storage area with one key address entry each; records the storage cannot take stay pending
// in the batch for the next call.
#pragma once

#include <cstdint>

#include "engine/records/vhrecproc.h"
#include "engine/sort/vhrsa.h"

struct DeviceEntry;

// The level procedure: builds internal records of a batch into the storage (fourteen
// arguments). *count is in: records offered, out: records consumed; *room in: entries free,
// out: entries written.
using LevelProcedure = int (*)(RecLevelProcInfo* input, RecLevelProcInfo* processing,
                               RecordInstance* record, ValueEvaluationState* state,
                               char** pointers, int32_t* lengths,
                               RecordPositionEntry* addresses, int32_t* sourceIndex,
                               int64_t bytesFree, KeyAddress* tableCursor, int32_t* count,
                               int32_t* room, char** storageCursor, int32_t* nullKey);

// One input as the drivers see it.
struct InputContext {
  RecLevelProcInfo* info;
  RecLevelProcInfo* processing;
  double recordsRead;
  InputRecordProcedure recordProcedure;
  LevelProcedure levelProcedure;
};

// The bytes of a buffer not yet cut.
struct InputRange {
  char* cursor;
  int64_t available;
};

// Passes over a file header when the range starts the input (block 1 byte 1): the format's
// header length, then the 128-byte header of a Micro Focus variable file, whose record header
// size it takes over.
void vh_skip_file_headers(FilePosition* position, const RecLevelProcInfo* info,
                          InputRange* range);

// A batch of cut records and how many of them wait for the storage.
struct CutRecordBatch {
  char** pointers;
  int32_t* lengths;
  RecordPositionEntry* positions;
  int32_t capacity;
  int32_t firstPending;
  int32_t pendingCount;
  InputContext* filledFor;
  int32_t* selection;
  int32_t procedureState;  // the state the level procedure carries between calls
};

// Drives one buffer: answers 0 when the buffer is finished, 1 when the storage is full and
// records wait in the batch. At the end of the input, bytes that form no whole record go to the
// end-of-input repair.
int vhiobfov_run(FilePosition* position, InputContext* input, RecordInstance* record,
                 InputRange* range, CutRecordBatch* batch, RecordStorageArea* storage,
                 int endOfInput);

// The block procedure form: the procedure cuts the range straight into the storage's key address
// table; at the end of the input, bytes left are repaired into one last record when they can
// be. Answers 0 when the buffer is finished, 1 when the table is full.
int vhiobfov_run_block(FilePosition* position, InputContext* input, RecordInstance* record,
                       RecordSetInfo* set, BlockProcedure procedure, InputRange* range,
                       RecordStorageArea* storage, int endOfInput);

struct InputEntry;
struct OutputEntry;
// 1 when a caller-supplied output buffer shares a byte with a caller-supplied input buffer of
// the chain.
int vhiobfov(InputEntry* chain, OutputEntry* output);

// 1 when the device entry's key is the key.
int vhdevice_key_equal(uint64_t key, const DeviceEntry* entry);
