// Run services kept beside the summariser: moving one stored record with its length held to the
// layout's limits, the chains of record buffers of phase 1, the message of an error that does
// not stop the run, the operator's request to suspend the run, and the closing and deletion of
// the sort's work files at the end of a run.
#pragma once

#include <cstdint>

struct RecLevelProcInfo;
struct EngineFile;

// The layout facts of the stored records a move reads.
struct RecordMoveLayout {
  int32_t prefixOffset;     // bytes from a stored record's start to its data
  int32_t minimumLength;    // of the data
  int32_t maximumLength;
  int32_t trailerLength;    // a trailer (length above 0, or a procedure) follows the data
  void* trailerProcedure;
};

// Moves the stored record whose data *cursor addresses to destination (the two may overlap):
// its prefix and its data clamped to the layout's limits (variable records by their 2-byte
// length, fixed ones by the processing side's record length). *cursor then addresses the data
// of the copy, destination + prefixOffset.
void vhsum_move_record(const RecLevelProcInfo* processing, const RecordMoveLayout* layout,
                       char* destination, char** cursor);

// Moves one stored record to destination through the run's record mover (handed the place the
// record's key address entry points to); answers the mover's result. Without a
// record-processing control the run stops with message 1402.
int vh_put_output_record(char* recordStart, char* destination);

// A chain of record buffers.
struct BufferChainSpecification {
  int64_t bufferSize;
  int64_t minimumSize;
  int32_t count;
};
struct BufferChainNode {
  char* start;
  int64_t size;
  char* cursor;
  int64_t counters[3];
  BufferChainNode* next;
};
// Builds count nodes in order, each buffer from the sort core's buffer allocator (aligned mode
// when aligned is set); a failing allocation raises 84. Count 0 gives no node.
void vh_buffer_chain_new(const BufferChainSpecification* specification, int aligned,
                         BufferChainNode** first);
// Frees every buffer and node and clears the pointer.
void vh_buffer_chain_free(BufferChainNode** first);

// Builds a message of severity 32 with count (type, pointer, length) inserts, attaches the
// calling thread's pending messages to it and issues it at once.
void vhmsg_new_with_inserts_sev32(int number, int count, ...);

// Stops the process group after messages 549 and 550 and answers 1 once it was continued; 0
// with warning 541 when it cannot be stopped.
int vh_suspend_on_request();

// A work file of the run and whether its owner wants it deleted.
struct WorkFileOwner {
  int32_t deleteFile;
};
struct WorkFileNode {
  EngineFile* file;
  WorkFileOwner* owner;
  int64_t size;
  WorkFileNode* next;
};
// Closes (and deletes where asked) every work file of the list. A file that cannot be closed or
// deleted gives warning 351 and the next file is still handled; a pending 77 travels on.
void vh_close_work_files(WorkFileNode* list);
