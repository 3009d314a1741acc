// Output of a pipeline stage: in the roles "Sorter" and "Merger" of a multi-process run the
// batches of records go to the descriptors the pipeline's parent names in MPP_OUTPUT instead of
// the task's outputs.
//
// MPP_OUTPUT holds decimal numbers separated by blanks and nothing else: the number of outputs n
// (at least 1), then n pairs of an open descriptor and a group size, and a blank after the last
// number. A group size of 0 or less sends every batch to every output; otherwise the current
// output takes batches while its counter is below its group size, and then the next output takes
// the next batch without counting it (so the first output's first turn is g batches and every
// later turn g + 1; the parent reads by this rule). A text that breaks these rules is refused
// with message 3170 (499 when the variable is not set), never with a stop of the process.
//
// One MppOutput per process, used by the controlling thread only. Writes go straight to the
// descriptors; the buffers lent by the run are filled by the record mover and written whole.
#pragma once

#include <cstdint>

// Moves records (from the first one given) into the room of a buffer: answers the records moved
// and the bytes used. A buffer that holds no record at all is a fault of the run's plan.
using MppRecordMover = void (*)(char* const* records, int32_t count, char* buffer, int64_t room,
                                int32_t* moved, int64_t* used);

struct MppOutputDescriptor {
  int32_t descriptor;
  int32_t groupSize;
  int32_t counter;
};

struct MppBuffer {
  char* start;
  int64_t length;
};

struct MppOutput {
  MppBuffer* buffers;
  int32_t bufferCount;
  int32_t bufferRoom;
  MppRecordMover mover;
  MppOutputDescriptor* outputs;
  int32_t count;    // 0 until MPP_OUTPUT was read
  int32_t current;
  char* ownBuffer;  // the writer's own buffer when the run lent none
};

// Lends an output buffer to the writer (makes the process's MppOutput on first use).
void vhmpswio_add_buffer(char* start, int64_t length);

// Reads MPP_OUTPUT into the process's MppOutput and takes the record mover.
void vhmpswio_init(MppRecordMover mover);

// Writes a batch of records to the MPP outputs by the group rule. The MppOutput must exist
// (internal error "VHMPSWRT" 1); MPP_OUTPUT is read on the first write.
void vhmpswrt(MppRecordMover mover, char* const* records, int32_t count);

// Writes the records to one output, buffer by buffer.
void vhmpswio_write_batch(char* const* records, int32_t count, int32_t output);

// A buffer without a write in flight (writes complete before they return, so the first lent
// one); when the run lent none the writer makes one of its own.
MppBuffer* vhmpswio_free_buffer();

// Waits for every write in flight and forgets the lent buffers (their owner frees them), so that
// the next stage of the run can lend its own; the writer's own buffer is freed.
void vhmpswio_drain();

// Drains, closes the outputs from the last to the first and frees the MppOutput.
void vhmpswio_end();

// The process's MppOutput, or none.
MppOutput* vhmpswio_current();
