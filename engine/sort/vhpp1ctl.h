// Parallel phase 1 of a sort over files: the inputs are read into several read buffers (on the
// inputs' I/O worker, one read ahead of the cut) and the calling thread cuts each into a table of
// records (step 'R'); CPU workers copy the records of a buffer into one of the N partitions of
// the load being filled, each record with its input sequence number, and build its key address
// entries (step 'K'); full loads sort on CPU workers (step 'S') while the next load fills, and
// sorted loads are written to sortwork as strings while the input goes on (their transfers on the
// I/O worker). Loads sorted when the input has ended stay in memory as strings for the merge.
//
// Records keep their input sequence number whichever partition or load they land in, so the
// merge of the strings gives the order of a stable sort.
#pragma once

#include <cstdint>

#include "engine/sort/vhcntlst.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhpp1map.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrtcore.h"

struct KeyAreaPlan;
struct RecordStorageArea;
struct KatPartition;
struct StepContext;
struct StepTraceTable;
struct FileInputEntry;
struct InputRead;
struct Phase1BufferPlan;
struct ParallelPhase1Control;
struct PlacedAhead;
struct AggregationControl;
struct AggregationObject;
struct AggregationHooks;
struct OutputRecordSets;
struct DistributionSortState;
struct Phase1SortShare;

// A read buffer with its table of cut records. Its first word links it in a work queue.
struct Phase1ReadBuffer {
  Phase1ReadBuffer* queueLink;
  unsigned char* allocation;     // carry room, then the read room
  int64_t carryRoom;
  int64_t room;
  unsigned char* cursor;         // next byte to cut
  int64_t left;                  // bytes not yet cut
  int32_t moreToCut;             // 1: the table filled before the bytes were cut
  int64_t cutBytes;              // bytes the last cut consumed
  int32_t readResult;            // answer of the read that filled the buffer
  FileInputEntry* entry;         // the input the bytes came from
  // The cut records: data address and length; first not yet stored, count not yet stored.
  const unsigned char** data;
  int32_t* lengths;
  int32_t* groups;               // the number of the task's group that took each record
  int32_t capacity;
  int32_t first;
  int32_t count;
  uint64_t sequence;             // input sequence number of table entry 0
  KatPartition* partition;       // where step 'K' stores the records
  RecordStorageArea* area;
  char* repaired;                // the repaired last record of an input, freed on reuse
  ParallelPhase1Control* control;
};

// A memory load and its own comparison context. Its first word links it in a work queue.
struct Phase1Load {
  Phase1Load* queueLink;
  RecordStorageArea* area;
  KeyCompareContext* context;
  int32_t kept;                  // 1: sorted and kept in memory
  uint64_t sequence;             // records going to the outputs unsorted: the load's turn
  DistributionSortState* tables; // the distribution tables its running sort holds, or none
  // Records dealt by key range: the first two key bytes of each table entry, as the deal read
  // them (so that sharing the load's sort out reads no record for them), or none.
  const uint16_t* leading;
};

// A stretch of a load's memory that a spare CPU worker touches before the load's records come
// (step 'T'): the system clears a fresh page when it is first written, and a load's key-building
// copies otherwise pay that clearing themselves, a few partitions at a time.
struct Phase1Prefault {
  unsigned char* start;
  int64_t bytes;
};

// The work queues of the control, by their numbers.
constexpr int kQueueFreeBuffers = 0;
constexpr int kQueueFreeLoads = 2;
constexpr int kQueueSplitBuffers = 4;
constexpr int kQueueFullLoads = 5;
constexpr int kQueueSortedLoads = 6;
constexpr int kQueueOutputSets = 7;
constexpr int kQueueCount = 12;

struct ParallelPhase1Control {
  SortRunState* run;
  CountedList queues[kQueueCount];
  Phase1ReadBuffer* buffers;
  int32_t bufferCount;
  Phase1Load* loads;
  int32_t loadCount;
  int32_t partitions;            // N partitions per load
  // Loads that keep input order (runs that fold records as they come): each buffer paired with
  // a partition gets the slice of the load that follows the slice paired before it, sized to
  // its records, so the load's table holds its records in input order whatever partition stores
  // them first. A buffer the rest of the load cannot hold fills it, and its remaining records
  // open the next load.
  int32_t keepOrder;
  int64_t carvedBytes;           // record bytes of the filling load given to slices
  int32_t carvedEntries;         // table entries of the filling load given to slices
  int32_t fillingFull;           // the filling load takes no further buffer
  Phase1Load* filling;           // the load being filled, or none
  Phase1ReadBuffer* cutting;     // a buffer whose table filled before its bytes were cut
  int32_t keysInFlight;          // 'K' steps of the filling load
  int32_t outstanding;           // steps issued and not yet taken back
  int32_t allInputEnded;
  int32_t spill;                 // 1: sorted loads go to sortwork (the data exceeds memory)
  int32_t byProcedure;           // inputs cut by their input record procedures
  int32_t prefix;                // stored prefix: sequence number and variable length
  int32_t longest;
  int32_t fixed;                 // fixed record length, 0 for variable records
  // The partial last record of the buffer cut last, put in front of the next read.
  unsigned char* carry;
  int64_t carryLength;
  StepContext** inFlight;        // steps started on workers and not yet taken back
  int32_t inFlightCount;
  int32_t inFlightCapacity;
  SortworkStringWriter writer;
  int32_t sortworkExhausted;     // making sortwork space answered 209 (vhsw_get_extent_parallel)
  Phase1Load* writing;           // the sorted load being written to sortwork, or none
  int32_t writeNext;             // its next record to copy into the write buffer
  int64_t writePartial;          // bytes of that record already copied
  int32_t writeOutBusy;          // a write-out step ('F') fills the writer's buffer
  void* writeBuffer;
  StepTraceTable* trace;
  RsaChain chain;
  void* cutScratch;              // the cut's batch tables
  int32_t stepsIssued;           // 'K' steps issued
  int32_t readsDone;
  // The read started and not yet booked (on the inputs' I/O worker when the run has one) and
  // the buffer it fills, or none: the next read runs while the buffer read before it is cut.
  InputRead* read;
  Phase1ReadBuffer* reading;
  // Short records fill a buffer's record table before its bytes are cut: the bytes cut per
  // table entry when a table first filled (0 not measured, -1 given up), and the table capacity
  // every buffer grows to (once each, when next started) so that one cut takes a whole buffer.
  double entryRatio;
  int32_t grownCapacity;
  int32_t growthSettled;
  // Loads added while the data turns out larger than its known size, up to the largest count
  // the memory holds; 1404 once the largest count leaves CPU workers without a load.
  RsaLayout layout;
  int32_t largestLoads;
  int32_t wantedLoads;
  int32_t loadCapacity;          // slots of loads, sort tables and table sets
  // A run whose loads phase 1 folds by its summary starts with the plan's small folded loads
  // (folding); once one keeps most of its records (unfolded), the loads still free give their
  // memory back, each small load does once it is free again, and loads of the size a run that
  // does not fold is planned at take the rest of the input.
  int32_t folding;
  int32_t unfolded;
  int32_t loadsStopped;          // an added load could not be had: no further tries
  int32_t loadsWarned;
  // An aggregating run: filled loads go to the aggregation cycle instead of their sorts.
  AggregationControl* aggregation;
  int32_t aggregationInputEnded;
  // Records going to the outputs unsorted: filled loads go to the output record sets.
  OutputRecordSets* outputSets;
  // The stretches of the first loads touched ahead of their records, in the order they are
  // started, the next one to start, and the 'T' steps running (at most prefaultLimit, the
  // workers that neither build keys nor sort). Records of varying length are counted once the
  // first buffer is cut (prefaultPending until then).
  Phase1Prefault* prefaults;
  int32_t prefaultPending;
  int32_t prefaultCount;
  int32_t prefaultNext;
  int32_t prefaultsInFlight;
  int32_t prefaultLimit;
  // The distribution tables lent to the loads' sorts: a sort takes a spare set (one is made when
  // none is spare, so there are never more than loads sorting at once) and its load gives it
  // back when sorted. The next load's sort finds the pages mapped and written instead of having
  // the system map and clear fresh ones; all of them are freed when the last load is sorted.
  DistributionSortState** sortTables;  // every set made, largestLoads slots
  int32_t sortTableCount;
  DistributionSortState** spareTables; // the sets no sort holds, largestLoads slots
  int32_t spareTableCount;
  // The load sorted when the input has ended, when its sort is shared out: its entries dealt
  // into ranges of their first two key bytes, each range sorted by a 'S' step of its own on the
  // worker that has it, so that the merge waits for a part of that load's sort instead of all of
  // it on one worker while the others idle.
  Phase1Load* sharedLoad;
  Phase1SortShare* shares;
  int32_t shareCount;
  int32_t sharesLeft;            // share sorts not yet taken back
  // The inputs are mapped (vhpp1map.h): each free load takes the addresses of the next records
  // it holds, instead of reads and key-building steps storing copies; where the next ones lie.
  int32_t mapped;
  MappedRecordCursor mapCursor;
  // The mapped records were dealt into the loads by key range (vh_deal_mapped_records): every
  // load is full at once, and each one's sort is shared out in turn, the next load's once the
  // last share of the one before is done.
  int32_t dealt;
  uint16_t* dealtLeading;        // the loads' leading values (Phase1Load::leading), one block
  // The bytes a mapped record counts for in a load (what it would take stored), and the shortest
  // record of the mapped inputs.
  int64_t mapSpan;
  int32_t mapShortest;
  // Loads dealt by key range are written at their places in the targets once sorted, by the
  // writer's steps while the loads after them sort (vhplcahead.h): none, or the writer, and
  // which of its steps are out (a bit for each).
  PlacedAhead* ahead;
  int32_t aheadRunning;
};

// 1 when phase 1 of the run goes through the parallel control: read mode 10 of the plan
// (VARNHOLT_ULTRA, the data size, the workers), keys that each load can copy, file inputs cut by
// the run's record source or by their input record procedures, and memory enough for loads of
// a few records each (the sort's memory plan is made here when it is not yet).
int vh_parallel_phase1_wanted(SortRunState* run);

// 1 when the parallel control could run phase 1 whatever the size of the input (a run whose
// records only a load's aggregation can serve): the decision above without its size threshold.
int vh_parallel_phase1_possible(SortRunState* run);

// 1 when the parallel control could fold the input into a hash table on any number of
// processors (none, one or more CPU workers) and within any memory limit: the decision of
// vh_parallel_phase1_wanted without its demands on the processors and the memory of a large sort.
int vh_parallel_phase1_feeds_table(SortRunState* run);

// Starts a step of the control (on a CPU worker when it may go to one); its completion comes
// back through the control's loop.
void vh_start_control_step(ParallelPhase1Control* control, int32_t type, void* node);

// Phase 1 of the run through the parallel control (vh_phase1_files's parallel counterpart).
void vhParallelSortPhase1Control(SortRunState* run);

// Phase 1 of an aggregating run through the parallel control: the inputs are read, cut and
// stored into loads as for a sort, and every filled load goes to each part of the aggregation
// object (vhppagg.h) instead of being sorted; after the input the parts are prepared and drained
// to the outputs through hooks.deliver (hooks.finishOutputs first). Without an object the
// records go unsorted, in input order, to the run's outputs (or its sink) through the output
// record sets (vhOutputRecordSet.h); hooks.finishOutputs runs once the last load is written.
void vh_parallel_records_to_outputs(SortRunState* run, AggregationObject* object,
                                    const AggregationHooks& hooks);

// The number of parallel input streams for a wanted count: VARNHOLT_PARALLEL_INPUT when set
// (below 1 counts as 1), at most the wanted count; unset: the wanted count when parallel input
// is allowed, else 1.
int32_t vh_parallel_input_count(int32_t wanted, int allowed);

// Makes the load over an area of the chain: empty, with its own copy of the run's comparison
// context, queued as free.
void vh_make_area_context(ParallelPhase1Control* control, Phase1Load* load,
                          RecordStorageArea* area);

// Hangs one more load of the control's layout on its chain and queues it as free; 0 when its
// memory could not be had.
int vh_make_storage_area(ParallelPhase1Control* control);

// Grows the buffer's record table to the control's grown capacity (the buffer is not in a
// step). The first call for a run decides the capacity from the ratio of the buffer's bytes per
// entry to the measured one, widened by 5 percent, when the memory left by the loads and buffers
// holds the larger tables of every buffer; else warning 1501 is issued once and the tables keep
// their size. Answers 1 when the buffer's table grew.
int vh_grow_source_buffer(ParallelPhase1Control* control, Phase1ReadBuffer* buffer);

// Books a completed read of bytes into the buffer: the partial record carried from the buffer
// cut before goes in front of the data, and the end of the last input is noted. Answers 1 when
// every input has ended.
int vh_parallel_input_read_done(ParallelPhase1Control* control, Phase1ReadBuffer* buffer,
                                int64_t bytes);

// Keeps one read of the current input started while reading is allowed and a read buffer is
// free, and books a completed read once the buffer cut before it has given up its partial last
// record: the next read is started, then the booked buffer is cut. Returns when no read can be
// started or booked (a read in flight on the I/O worker is booked by a later call).
void vhIssueInputReads(ParallelPhase1Control* control);

// 1 while the started read runs on the I/O worker and could be booked once it completes.
int vh_input_read_awaited(const ParallelPhase1Control* control);

// Step bodies: 'R' cuts a read buffer into its record table (on the control's thread), 'K'
// stores a buffer's records into its partition (on a CPU worker).
struct StepContext;
void vh_step_cut_records(StepContext* context);
void vh_step_build_keys(StepContext* context);
// Step 4 'F' (on a CPU worker when the run has one): copies the records of the sorted load being
// written, in key order from where the last buffer ended, into the sortwork writer's buffer until
// it is full or the load ends; the work node is the control.
void vh_step_write_out(StepContext* context);
// Step 2 (on the control's thread, when steps have no CPU worker): cuts a read buffer and stores
// its records into the partition it was paired with, as far as the partition holds them.
void vh_step_cut_and_build(StepContext* context);

// Stores records of the buffer's table into its partition from the first not yet stored, while
// they fit; what was stored leaves the table. A record shorter than keyMinimum (when not 0) is
// stored padded with fill up to it. With a key area (the run's, vhkeyarea.h) each record's area is
// built in front of its length. Answers the records stored.
int32_t vh_store_into_partition(Phase1ReadBuffer* buffer, int32_t prefix, int32_t variable,
                                int32_t keyMinimum = 0, uint8_t fill = 0,
                                const KeyAreaPlan* keyArea = nullptr);

// Lists into out (room for capacity stretches) the memory of an area cut into `partitions` that
// `records` stored records of span bytes each will write, as the partitions fill evenly: in every
// partition the leading record bytes and table entries of its share of the records, cut into
// stretches of at most chunk bytes. Each partition's parts are listed from their ends backwards,
// the partitions in turn, so that a stretch is touched well before the partition's key building
// reaches it. Answers the stretches listed (never more than capacity).
int32_t vh_plan_load_prefault(const RecordStorageArea* area, int32_t partitions, int64_t records,
                              int64_t span, int64_t chunk, Phase1Prefault* out, int32_t capacity);

// Step 'T' (on a CPU worker): maps the pages of the stretch that is its work node.
void vh_step_prefault(StepContext* context);

// Step 24: the control's sorted loads written ahead at their places (vhplcahead.h).
void vh_step_place_ahead(StepContext* context);

// Joins the filled parts of the area's partitions into one table from its start and gives the
// area their entry count, shortest record and null-key flag.
void vh_close_partitioned_area(RecordStorageArea* area);
