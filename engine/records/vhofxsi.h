// Output files of a run (a file target is opened by vhopf): the per-output I/O controls, the
// preparation of an opened output for writing (its buffer, its first block, and for an append
// the partial last block read back), the size estimate, the direct-I/O decision and the bytes
// waiting in output buffers.
//
// Sizes in blocks count in the invocation's I/O block size. Output files are written in whole
// blocks; the bytes of a partial block wait in the buffer, so that an append first reads back the
// partial last block of the existing file and rewrites it whole.
#pragma once

#include <cstdint>

#include "engine/records/vhfopath.h"
#include "engine/records/vhopf.h"

struct OutputEntry;
struct OutputList;
struct TaskDefinition;
struct FileDefinition;
struct EngineFile;
struct RecLevelProcInfo;
struct RunOutputDescription;
struct RecordAddressTable;
class VarnholtObjectIO;
class OutputPartitioner;
struct OutputWriteBehind;

// The I/O block size of an invocation without direct I/O.
constexpr int32_t kIoBlockSize = 512;

// The bytes of an output waiting to be written.
struct OutputBuffer {
  char* base;
  int64_t capacity;
  char* start;
  int64_t length;
};

// One output of kind 1 (a file or a program-supplied target) during a run.
struct OutputFileControl {
  int32_t kind;                  // 1
  RecLevelProcInfo* levelInfo;   // set by the record-processing set-up
  int32_t optionWords[2];        // 1 and 0
  FileDefinition* definition;
  EngineFile* engineFile;
  int64_t sizeInBlocks;          // -1 for worker-served files
  int64_t blocksWritten;
  int32_t blockUnit;
  int64_t firstBlock;            // the block at which writing starts
  int32_t workerBlockSize;
  void* pendingSpaceRequest;
  OutputBuffer buffer;
  int32_t programBuffer;         // 1: the output writes into a buffer supplied by the program
  int32_t descriptor;            // the open descriptor, -1 none
  int32_t ownsDescriptor;        // 1: opened here and closed here
  int32_t cutAtClose;            // 1: an existing file replaced; it ends behind the last byte
                                 // written when the output closes
  // A target the program supplies (its buffer, its writer, a following stage) is written through
  // its object I/O: each flush hands the buffer's whole records over as one record set, whose
  // bounds the output record procedure notes in the address table. None for files.
  VarnholtObjectIO* objectIo;
  RecordAddressTable* addresses;
  int64_t* offsets;              // the record starts of one flush and the end behind them
  int32_t objectDone;            // 1: the target takes no more (its buffer is full)
  // The byte-order mark written before the first record of a file that starts empty.
  const uint8_t* bomBytes;
  int32_t bomLength;
  // A partitioned target: its output partitioner writes the records into partition files of
  // their own; the target's own file is never opened (vhofxsi, vhofflush and vhofclose hand
  // over to the partitioner).
  OutputPartitioner* partitioner;
  // A partition file closed before its target: its engine file, still under the temporary
  // name, which vhofclose puts in place (completed) or removes.
  EngineFile* keptAside;
  // An output written behind (vhofwb.h): its writer and other buffer; none when every write is
  // waited for where it is made.
  OutputWriteBehind* behind;
};

// The outputs of a run: kind 1 file or program-supplied targets (the controls), 2 records fetched
// by the caller.
struct OutputDescription {
  int32_t kind;
  int32_t outputCount;
  OutputFileControl** controls;
};

// VARNHOLT_OBUFF_SIZE (decimal KiB) in bytes, rounded down to a multiple of the I/O block size
// and never below one block; the default when the variable is not set.
int32_t vh_output_buffer_size(int32_t defaultSize, int32_t ioBlockSize = kIoBlockSize);

// The keyed-file check of an indexed target: its file must exist (306 with the name, severity
// 32). Answers 1 when it does.
int vh_check_keyed_output_exists(const FileDefinition* definition, const char* name,
                                 int32_t length);

// Builds the controls of the kind-1 outputs of the list.
void vhofial(OutputList* outputs, OutputDescription* description);

// Ends the run after a failed write to an output's file (or to the descriptor handed over for
// it): a reader that went away (EPIPE) ends it quietly with a failure status, a full device
// (201) and the file-size limit (520) get their own messages, anything else is 184 with the
// system's reason. Never returns.
[[noreturn]] void vh_raise_output_write_error(const OutputFileControl* control, int error);

// Prepares an opened output for writing: opens its file (a file this run creates exclusively),
// allocates its buffer, settles the first block and reads back the partial last block of a file
// that is appended to (364 when it cannot be read). With its record-level information and the
// run's record estimate, the space the output will need is asked for at once (a pending space
// request that vhofxchk completes).
void vhofxsi(OutputFileControl* control);

// Completes the space request of one of the outputs: the blocks granted join the output's size;
// a request no output is waiting for is the internal error VHOFXCHK 1.
void vhofxchk(void* request, OutputDescription* description);

// Writes the waiting bytes of the output: the whole blocks of them, or all of them when final.
// A failing write raises 184. An output written behind hands the whole blocks of its own buffer
// to its writer and returns once the write before them is checked; a final flush returns when
// every byte is written and checked.
void vhofflush(OutputFileControl* control, int final);

// Waits until a descriptor handed over by number takes bytes: at once for a file, when a pipe's
// reader has made room, a socket or a terminal is ready. The wait wakes now and then, and on the
// master thread a stop signal noted meanwhile ends the run (message 77 after the signal's own),
// so a run whose reader stopped reading still stops when told. A descriptor in error answers at
// once: the write that follows reports it.
void vh_wait_writable(int fd);
// Closes the output's descriptor when it owns it. A target written aside then replaces the old
// file when completed is not 0 (the run wrote all of it), else its temporary file is removed and
// the old file stays as it was.
// Closes the file of an output written aside but leaves it under its temporary name, for
// vhofclose to put in place later (a partition file done before its target). An output written
// in place is closed as by vhofclose with completed 1.
void vhofclose_keep_aside(OutputFileControl* control);
void vhofclose(OutputFileControl* control, int completed = 1);

// The size estimate of an output in blocks: blocks to ask for, and blocks already there.
struct OutputSizeEstimate {
  int64_t wanted;
  int64_t there;
};
// The bytes per record the estimate counts for an output (its code and format descriptor).
double vhofest_record_length(const RecLevelProcInfo* level);
OutputSizeEstimate vhofest(const RecLevelProcInfo* level, const FileDefinition* definition,
                           double expectedSize, double estimatedRecords, int32_t blockUnit);

// Decides direct I/O for every file output of the run (bit value 4 of VARNHOLT_DIRECT).
void vh_outputs_check_direct_io(RunOutputDescription* outputs);
// The bytes waiting in the output buffers, saved around a merge pass and put back afterwards.
struct OutputSaveArea {
  char** buffers;     // one per output, at least the output buffer's capacity
  int64_t* lengths;
};
void vhofpbm_save_pending(OutputDescription* outputs, OutputSaveArea* save);
void vhofpbm(OutputDescription* outputs, OutputSaveArea* save);
