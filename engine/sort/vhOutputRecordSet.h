// Output record sets of the parallel phase-1 control: when a run's records go to its outputs
// without a sort, every filled load is handed to the outputs in the order the loads were filled
// (their sequence numbers), one record set per output. Each set formats the load's records into
// its output's buffer and writes every full buffer, as a step on a CPU worker; the next load is
// bound only once every set has finished the previous one, so each output receives the records
// in input order. A run with its own record sink takes each load on the master instead.
#pragma once

#include <cstdint>

#include "engine/sort/vhrsa.h"

struct ParallelPhase1Control;
struct Phase1Load;
struct StepContext;
struct SortRunState;

// One output's record set: the load it is bound to and the output's own buffer.
struct OutputRecordSet {
  OutputRecordSet* queueLink;  // links the set in the control's queue of waiting sets
  SortRunState* run;
  int32_t output;              // the output's number
  int fd;
  Phase1Load* load;            // the load bound to the set, or none
  KeyAddress* table;           // its records, in input order
  int32_t entryCount;
  int32_t position;            // the first record not yet formatted
  unsigned char* buffer;
  int64_t capacity;
  int64_t used;
  int32_t err;                 // errno of a failed write (the rest of the load is not written)
};

// The control's output side: the sets, the loads waiting for them and the order they keep.
struct OutputRecordSets {
  OutputRecordSet* sets;
  int32_t count;
  int32_t outstanding;          // sets of the bound load whose step has not been taken back
  Phase1Load* bound;            // the load the sets work on, or none
  uint64_t nextSequence;        // the sequence number given to the next filled load
  uint64_t expectedSequence;    // the sequence number of the next load to output
  void* allocation;             // the sets' buffers
};

// Makes one set per output of the run (none when the run has its own sink), each with a buffer
// of the run's output buffer size.
void vh_output_sets_init(OutputRecordSets* sets, SortRunState* run);
// Writes what the buffers still hold and frees them; raises message 75 for a failed write.
void vh_output_sets_end(OutputRecordSets* sets);

// A filled load for the outputs: gets the next sequence number and waits on queue 6.
void vh_output_sets_load_filled(ParallelPhase1Control* control, Phase1Load* load);

// Event 5: when no set works on a load, binds the waiting load with the expected sequence number
// to every set (queue 7) and runs them; a run with a sink takes the load at once.
void vh_output_sets_next_load(ParallelPhase1Control* control);

// Event 6: starts the output step of every set waiting on queue 7.
void vh_output_sets_run(ParallelPhase1Control* control);

// The output step of a set is done: once every set has finished the load, the load is free again
// and the next one is bound. A failed write raises message 75.
void vh_output_set_done(ParallelPhase1Control* control, OutputRecordSet* set);

// The output step: formats the bound load's records into the set's buffer, writing every full
// buffer to the output. Runs on a CPU worker.
void vh_step_output_set(StepContext* context);

// The output record set a sort's parallel phase 1 leaves for a caller that fetches its records,
// when every sorted load stayed in memory: the data addresses of all the run's records in the
// run's order (its keys, then the input sequence), merged from the loads' key tables without
// moving a record. The table is valid while the loads live (they stay until the invocation's
// memory goes). Answers the number of records and sets *table (a single load's own table, else
// made once from the general area); -1 when a string lies on sortwork, the records are more
// than one set can describe, or the loads and the table would not fit the run's memory.
int64_t vh_output_set_of_kept_loads(const SortRunState* run, KeyAddress** table);

// Step kStepKeptMerge: one key range of that merge (its data a KeptRangeMerge of
// vhOutputRecordSet.cpp); status 0 when the range gave fewer records than it counted. A merge of
// many records is cut so into as many ranges as the run has CPU workers and one, the master
// taking the first.
void vh_step_kept_merge(StepContext* step);

// The same records handed out a part at a time as they are merged, so that a caller walks the
// first records while the later ones are still to be merged. vh_kept_loads_open answers as
// vh_output_set_of_kept_loads does (-1 when the road is not taken) and sets either *table (a
// single load's own table, *merge none) or *merge (*table none), whose parts
// vh_kept_loads_next gives: up to room addresses into out, 0 once every record was given. The
// merge reads the run's strings and key comparison, which stay after the sort core's end; it is
// freed by vh_kept_loads_close (none is allowed).
struct KeptLoadsMerge;
int64_t vh_kept_loads_open(const SortRunState* run, KeyAddress** table, KeptLoadsMerge** merge);
int32_t vh_kept_loads_next(KeptLoadsMerge* merge, KeyAddress* out, int32_t room);
// Records the merge has still to give.
int64_t vh_kept_loads_left(const KeptLoadsMerge* merge);
void vh_kept_loads_close(KeptLoadsMerge* merge);

// The rest of a run's output as one record set when no phase holds it in memory: the records lie
// in a file as the caller's return writes them (each behind its input's 2-byte number when the
// file carries numbers, then behind its 2-byte big-endian length when records vary), the file is
// mapped whole and every record's address listed. The set lives until it is released.
struct FileOutputSet {
  void* mapping;
  int64_t mappingSize;
  char** records;     // where each record starts: its length when records vary, else its data
  uint16_t* sources;  // each record's input number, or none when the file carries none
  int32_t count;
};

// What the address list of a record set may take: the memory the run plans within under the
// task's memory limit (a sort's is the limit less what the process held before the run; 0 when
// the task gives no limit), and the message that ends the run when the list does not fit (71
// for a sort, 341 for a merge or a copy).
struct OutputSetRoom {
  int64_t memory;
  int32_t message;
};
constexpr int32_t kMsgSortSetNoMemory = 71;    // IVMFS: ... virtual memory to perform the sort
constexpr int32_t kMsgMergeSetNoMemory = 341;  // IVMP: ... to perform the merge or copy

// 1 when the addresses of count records (8 bytes each, 2 more for each record's input number
// when sourced) fit the room's memory (always without a limit), else 0: the caller then raises
// the room's message at severity 1024.
int32_t vh_output_set_list_fits(int64_t count, int32_t sourced, OutputSetRoom room);

// An unnamed file for records on their way to the caller: in TMPDIR (else /tmp), removed from its
// directory at once so that it goes when it is closed. Raises message 369 when none can be made.
int vh_output_set_unnamed_file();

// Maps the first size bytes of the file and lists its records from the byte offset on (records
// of recordLength bytes unless variable; sourced: each carries its input's number). Answers the
// number of records (none: nothing mapped). Raises message 369 when the file cannot be mapped,
// 1402 when the records are more than one set can describe, the room's message when their list
// does not fit its memory (vh_output_set_list_fits; nothing stays mapped). The descriptor stays
// the caller's.
int32_t vh_output_set_of_file(int fd, int64_t size, int64_t offset, int32_t variable,
                              int32_t recordLength, int32_t sourced, OutputSetRoom room,
                              FileOutputSet* set);

// Unmaps the set's file and frees its lists; the set is empty after (also when it was).
void vh_output_set_of_file_release(FileOutputSet* set);

// Record sets gathered into an unnamed file in the form vh_output_set_of_file reads, for a run
// that hands its output batch by batch (a merge over its inputs' blocks, a copy).
struct OutputSetFile {
  int fd;
  unsigned char* buffer;
  int64_t capacity;
  int64_t used;
  int64_t size;      // bytes written to the file
  int32_t variable;  // the records carry their 2-byte length
  int32_t recordLength;
  int32_t sourced;   // each record goes behind its input's 2-byte number
};

// Opens the file (message 369 when it cannot be made) with a buffer from the general area.
void vh_output_set_file_open(OutputSetFile* file, int32_t variable, int32_t recordLength,
                             int32_t sourced);
// Adds count records given as a record set gives them (each address dataOffset bytes before the
// data, a variable record's length in the 2 bytes before its data), with their inputs' numbers
// when the file carries them (none: 0). A failed write raises message 369.
void vh_output_set_file_add(OutputSetFile* file, char* const* records, int32_t count,
                            int32_t dataOffset, const uint16_t* sources);
// Writes what the buffer holds and frees it, maps the file as one set within the room
// (vh_output_set_of_file) and closes the file (the mapping stays). Answers the set's number of
// records.
int32_t vh_output_set_file_map(OutputSetFile* file, OutputSetRoom room, FileOutputSet* set);
// Frees the buffer and closes the file of a gathering that ended before its mapping.
void vh_output_set_file_abandon(OutputSetFile* file);
