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
struct Phase1BufferPlan {
  int32_t inputBufferCount;
  int64_t inputBufferSize;   // read room of each buffer, a multiple of 8
  int32_t recordsPerBuffer;  // record table entries of each buffer
  int32_t partitions;        // parts of a load filled at the same time
  int32_t loadCount;
  int32_t percent;           // product of the shares of every try so far, from 100
};

// Plans read buffers and loads for percent of the sort's planned memory (applied on top of the
// plan's previous percentage). carryRoom is the room in front of each read buffer for a carried
// record. Fills the buffer plan and the layout of the loads; 0 when no plan fits the share.
int vh_plan_parallel_phase1(int32_t percent, const SortRunState* run, int64_t carryRoom,
                            Phase1BufferPlan* plan, RsaLayout* layout);

// Plans and allocates the loads of the parallel control into *chain: each try that cannot get
// its memory is undone, warned about (390) and planned again with 10 percent less of the share;
// a try at 0 percent raises message 341.
void vhallocatefiltermem(SortRunState* run, int64_t carryRoom, Phase1BufferPlan* plan,
                         RsaChain* chain);

// Allocates count 4-byte slots into *area and gives *clone, the object's clone in the clone set
// (tolerant: the allocation's failure is answered instead of raised). Returns 42 or the failure
// code. Clone sets are not built yet: raises message 1402.
int vh_alloc_for_clone_set(int tolerant, int32_t count, int32_t** area, void* object,
                           void** clone, unsigned cloneSet);

// Frees the area and destroys the object's clone in the clone set. Clone sets are not built yet:
// raises message 1402.
void vh_free_for_clone_set(int32_t** area, void* object, unsigned cloneSet);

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
