// Memory of the parallel phase-1 control: the plan of its read buffers and memory loads, the
// loop that allocates them (with a smaller share of the memory after a failure), and the work
// areas of clone sets, each holding a clone of a record-processing object for one memory load or
// aggregation slot.
#pragma once

#include <cstdint>

struct SortRunState;
struct RsaChain;
struct RsaLayout;

// The parallel control's buffer plan.
// The most loads the parallel control plans.
inline constexpr int32_t kMostPhase1Loads = 4;

struct Phase1BufferPlan {
  int32_t inputBufferCount;
  int64_t inputBufferSize;   // read room of each buffer, a multiple of 8
  int32_t recordsPerBuffer;  // record table entries of each buffer
  int32_t partitions;        // parts of a load filled at the same time
  int32_t loadCount;         // loads the memory holds; fewer are made when the data is smaller
  int32_t wantedLoads;       // loads the CPU workers could keep busy, before memory capped them
  int32_t percent;           // product of the shares of every try so far, from 100
  // Bytes a load's records may take at most, 0 for no cap: loads that only carry records to an
  // aggregation, which folds each and hands it back, gain nothing from the sort's large loads
  // but the first touch of their fresh pages.
  int64_t loadLimit;
};

// Plans read buffers and loads for percent of the sort's planned memory (applied on top of the
// plan's previous percentage). carryRoom is the room in front of each read buffer for a carried
// record. Fills the buffer plan and the layout of the loads; 0 when no plan fits the share. The
// layout's largest count is the loads the memory holds; when the inputs' known size needs fewer,
// only those are made at the start and the control adds loads up to the largest count.
int vh_plan_parallel_phase1(int32_t percent, const SortRunState* run, int64_t carryRoom,
                            Phase1BufferPlan* plan, RsaLayout* layout);

// Plans and allocates the loads of the parallel control into *chain: each try that cannot get
// its memory is undone, warned about (390) and planned again with 10 percent less of the share;
// a try at 0 percent raises message 341.
void vhallocatefiltermem(SortRunState* run, int64_t carryRoom, Phase1BufferPlan* plan,
                         RsaChain* chain, RsaLayout* layout = nullptr);

// A record-processing object that a clone set can hold a copy of starts with its operations:
// clone makes the copy (in the clone set selected at the time), release frees such a copy.
struct CloneOperations {
  void* (*clone)(void* object);
  void (*release)(void* clone);
};
struct CloneableObject {
  const CloneOperations* operations;
};

// Allocates count 4-byte slots into *area and gives *clone, the object's copy in the clone set:
// the one already made there, else a new one made by the object while the set is selected (set
// 0, the originals, is selected again afterwards). tolerant: a failed allocation is answered
// (84) instead of raised. Returns 42 or the failure code.
int vh_alloc_for_clone_set(int tolerant, int32_t count, int32_t** area, void* object,
                           void** clone, unsigned cloneSet);

// Frees the area and, when the clone set holds a copy of the object, releases that copy.
void vh_free_for_clone_set(int32_t** area, void* object, unsigned cloneSet);

// The record areas of the outputs of a parallel run, one per output in output order (none when
// the planned size is 0); next is the index of the area handed out next.
struct OutputRecordAreas {
  int32_t count;
  void** areas;
  int32_t next;
};

// Gives each of count outputs an area of size bytes (large blocks, also kept in the allocation
// list so that a failed try frees them) and starts handing out from the first. Answers 42, or 84
// when memory ran out (the areas made so far stay in the list).
int vh_alloc_output_areas(int64_t size, int32_t count, OutputRecordAreas* areas);
// Frees the areas of vh_alloc_output_areas.
void vh_free_output_areas(OutputRecordAreas* areas);

// The aggregation application's buffer memory for x outputs and y inputs: merge memory
// c(y) x the merge buffer size + 3 merge buffers, total = merge memory + c(x) output buffers,
// with c(k) = 3 when 2k is 2 or less, else 2k (VARNHOLT_MBUFF_SIZE and VARNHOLT_OBUFF_SIZE in
// KiB, 4 MiB and 2 MiB by default).
void vh_aggregation_buffer_memory(int32_t x, int32_t y, int64_t* merge, int64_t* total);

struct SortMemoryPlan;
struct ProcessPlan;

// The aggregation application's memory floor: the memory facts of the plan; a memory below
// 1 MiB becomes min(address-space room, 1 MiB); then at most the task's expected data size when
// it gives one, else at most 100 MiB.
void vh_plan_memory_floor(SortMemoryPlan* plan);

// With VARNHOLT_INTERNAL on, writes the memory plan as informational lines of eight 32-bit
// words in hexadecimal: "VH$I_1_1" and the sort memory plan, "VH$I_1_2" and the process plan
// (when given), "VH$I_1_3" and the parallel processing control.
void vh_dump_memory_plan(const SortMemoryPlan* plan, const ProcessPlan* processPlan);
