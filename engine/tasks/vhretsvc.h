// Services the return of records to the caller needs from the merge, the readers and the output
// record procedure, reached through a ReturnServices table. The merge step is the sort core's;
// the readers are not built yet (each raises message 1402), and the record procedure's services
// are never called: fetched records are summarised by the sort's and merge's own return.
#pragma once

#include <cstdint>

// A batch of records handed to the caller: an array of record pointers, the current position in
// it and the number of records from that position on.
struct RecordBatch {
  unsigned char** base;
  unsigned char** position;
  int64_t count;
  int64_t capacity;   // record pointers the array holds from base
};

// One merge step of the sort core's merge control (the driver): fills the batch from its
// position with record addresses in key order and sets the merge state (-1 batch full, -2 after
// the last record, else the number of the input whose block is used up).
void vh_merge_step_into_batch(void* driver, unsigned char*** current, RecordBatch* batch,
                              int32_t* mergeState);

// Reads the next block of an input into its record set; its current-record pointer is set to
// the block's first record.
void vh_read_records(void* driver, int32_t input, unsigned char*** current);

// Turns the record pointers of the batch into offsets for the caller.
void vh_records_to_offsets(void* procedure, RecordBatch* batch);

// 1 when the output record procedure summarises records.
int vh_record_procedure_summarises(void* procedure);

// Asks the summary of the record procedure to hand out what it still holds.
void vhsum_request_flush(void* procedure);

// Summarises the batch: sets the count to the records to hand over now and moves *resume past
// what it consumed; returns 1 when it still holds output it could not place.
int vhsum_summarize_batch(void* procedure, RecordBatch* batch, unsigned char*** resume);

struct ReturnServices {
  void (*mergeStep)(void*, unsigned char***, RecordBatch*, int32_t*);
  void (*readRecords)(void*, int32_t, unsigned char***);
  void (*toOffsets)(void*, RecordBatch*);
  int (*summarises)(void*);
  void (*requestFlush)(void*);
  int (*summarizeBatch)(void*, RecordBatch*, unsigned char***);
};

// The table of the services above.
const ReturnServices* vh_return_services();
