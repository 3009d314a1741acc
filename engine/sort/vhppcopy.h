// The high-speed filter: a copy from files to files through the parallel control. The master
// reads the inputs and cuts each buffer into a block of records in the internal form (the
// input selection included) while the outputs' record procedures turn earlier blocks into each
// output's record set on CPU workers; the master appends every finished record set to its
// output's buffer and writes it. Each output takes the blocks in input order, one step at a time,
// with its own copy of the output's record instance, so its file is byte for byte what the serial
// copy loop writes. The output's own groups and the output record count choose a block's records
// on the master as the output takes the block; the steps write only those.
//
// Only the master issues messages and file requests: an output whose procedure may report a
// record (padded, truncated, reformatted or selected records) runs its steps inline on the
// master, in the same order and through the same record sets.
//
// An output that reformats its records (vhrfmrf, vhrfmrv, vhrfmrs) through a plan whose workers
// can have copies of it (vhrfmclone.h), and whose values keep no state from record to record,
// has lanes instead: each block's selected records are cut into runs, one per lane, and every
// lane builds its run on a CPU worker with its own copies of the plan, the target's description,
// the record instance and the statistics, numbering its records from the output's records in
// front of its run. The master takes the lanes in order: it adds a lane's statistics to the
// output's and appends its bytes. A worker issues no message: a lane that was about to (a
// warning, a failed conversion) stops, and the master builds that run itself with the output's
// own plan, so that its messages come as the serial copy issues them; so is what did not fit a
// lane's bytes. A stream target's header line is the master's, written in front of the first run.
// A copy with lanes reads a step for each lane into a block (vhfbfc), so that a run is about one
// step's records.
#pragma once

#include <cstdint>

#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhfbfc.h"

struct FileOutputs;
struct ReformatLane;
struct StepContext;
struct RecordProcessingControl;

// A block of records of one input buffer and the outputs that still have to take it. With fixed
// records each block has its own read buffer: the whole records read into it stay there (the
// block points at them) until every output has taken the block.
struct CopyRecordBlock {
  RecordBlock records;
  int32_t waiting;
  unsigned char* readBuffer;  // carry area, then the read area; null without one
};

// One output's record set: the bytes its procedure made of a run of a block's records.
struct CopyOutputSet {
  FileOutputs* outputs;
  int32_t output;
  int32_t onWorker;             // 1: its steps may go to a CPU worker
  RecordInstance record;        // the output's own record instance
  uint64_t sequence;            // the block it works on, counted from 0
  CopyRecordBlock* block;
  char** selected;              // the block's records the output takes (its own groups)
  int32_t selectedCount;
  const int32_t* groups;        // the group that took each of them, or none
  int32_t next;                 // the first selected record not yet taken
  int32_t taken;                // records the last step took
  char* bytes;
  int64_t capacity;
  int64_t used;                 // bytes the last step made
  StepContext* step;            // its step on a worker, or none
  ReformatLane* lanes;          // the output's lanes, or none
  int32_t laneCount;
  int32_t lanesStarted;         // lanes given a run of the current block
  int32_t lanesTaken;           // of them, taken by the master in order
};

// 1 when every output of the copy can take record sets: file outputs written through their own
// buffers (no program-supplied target, no record address table).
int vh_parallel_copy_possible(const FileOutputs* outputs);

// 1 when the output's procedure can never report a record: a direct writer whose records keep
// their length and separators. Its steps may then run on a CPU worker.
int vh_output_step_on_worker(const FileOutputs* outputs, int32_t output);

// 1 when a copy from files to files takes the high-speed filter: VARNHOLT_HIGH_SPEED_FILTER
// allows it, the task limits no record ranges, no output has a pre-output hook, the run is
// parallel and the outputs can take record sets.
int vh_high_speed_filter_wanted(const RecordProcessingControl* control, const FileOutputs* outputs);

// Copies every record the read state gives to every output (both are open and reading has
// started); the outputs are left open with their last bytes in their buffers.
void vh_parallel_copy_files(FileBlockReadState* read, FileOutputs* outputs);
