// Memory of the parallel phase-1 control; see vhpp1mem.h.
#include "engine/sort/vhpp1mem.h"

#include <algorithm>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtrplan.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhtt.h"
#include "engine/api/vhwarn.h"
#include "engine/execution/vhclonemap.h"
#include "engine/sort/vhbfral.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/sort/vhsrtcore.h"

namespace {

constexpr int kMsgReplanning = 390;
constexpr int kMsgNoMergeMemory = 341;
constexpr int64_t kMiB = 1024 * 1024;
// A load holds at least this much when memory allows, so that the merge meets few strings.
constexpr int64_t kSmallestLoad = 48 * kMiB;
// Loads of more entries than this are filled through three partitions at once.
constexpr int32_t kPartitionedEntries = 100000;

int64_t down8(int64_t n) { return n / 8 * 8; }

int64_t kibSetting(const char* name, int64_t fallback) {
  int32_t kib = 0;
  if (vhgetenv_int(name, &kib) != 0 && kib > 0) return int64_t{kib} * 1024;
  return fallback;
}

}  // namespace

int vh_plan_parallel_phase1(int32_t percent, const SortRunState* run, int64_t carryRoom,
                            Phase1BufferPlan* plan, RsaLayout* layout) {
  if (percent <= 0) return 0;
  plan->percent = percent == 100 ? 100 : plan->percent * percent / 100;
  if (plan->percent <= 0) return 0;
  const RsaLayout& planned = run->plan->phase1Layout;
  const int64_t span = vh_record_prefix(run) + run->recordLength + run->keyVariableLongest;
  const int64_t room = std::max<int64_t>(down8(run->plan->bufferPlan.inputBufferSize), 8);
  // The serial plan holds one read buffer; the others come out of the loads.
  const int64_t recordBytes = planned.recordBytes * std::max(planned.areaCount, 1);
  const int64_t entries = int64_t{planned.keyEntries} * std::max(planned.areaCount, 1);
  const int32_t workers = std::max(vhppctl_cpu_workers(), 0);
  int32_t partitions = 1;
  int32_t loads = std::clamp(workers + 1, 2, kMostPhase1Loads);
  int32_t wanted = loads;
  // The serial plan kept room for one load's distribution tables: the loads share it here.
  const int64_t buckets = vh_dsort_bucket_reserve(run->plan->memory);
  int64_t total = recordBytes + 8 * entries + kDsortTableBytesPerEntry * entries + buckets;
  loads = static_cast<int32_t>(std::min<int64_t>(loads, std::max<int64_t>(2, total / kSmallestLoad)));
  // Loads phase 1 folds are bounded by the plan, not by the memory: as many as they make are
  // all it wants (no 1404).
  if (vh_plan_folds_loads(run) != 0) wanted = loads;
  if (entries / loads > kPartitionedEntries && workers >= 2) partitions = 3;
  const int32_t bufferCount = partitions + 2;
  const int64_t extraBuffers = (bufferCount - 1) * (room + carryRoom);
  const double share = plan->percent / 100.0;
  int64_t bytesPerLoad = 0;
  int64_t entriesPerLoad = 0;
  for (;; --loads) {
    if (loads < 1) return 0;
    // Cut into loads and partitions, each partition may leave up to a record unused: what fits
    // the plan must still fit, so the loads get that slack when the memory has room for it and
    // for the further read buffers; otherwise those come out of the loads.
    const int64_t slackBytes = recordBytes / 16 + int64_t{loads} * partitions * (span + 8);
    const int64_t slackEntries = entries / 16 + int64_t{loads} * partitions;
    // Each load sorting at once holds distribution tables for its entries.
    const int64_t tableBase = int64_t{loads} * buckets;
    const int64_t tables = kDsortTableBytesPerEntry * (entries + slackEntries) + tableBase;
    const bool room = total + slackBytes + 8 * slackEntries + extraBuffers + tables <=
                      run->plan->memory;
    double loadShare = share;
    if (!room) {
      // The loads and their tables share what the buffers leave of the serial loads' memory.
      loadShare *= std::max<double>(
          static_cast<double>(total - extraBuffers - tableBase) /
              static_cast<double>(total + kDsortTableBytesPerEntry * entries),
          0.25);
    }
    bytesPerLoad = down8(static_cast<int64_t>(
        static_cast<double>(recordBytes + (room ? slackBytes : 0)) * loadShare / loads));
    entriesPerLoad = static_cast<int64_t>(
        static_cast<double>(entries + (room ? slackEntries : 0)) * loadShare / loads);
    // Every partition must take a few records, or the run is better off serial.
    if (bytesPerLoad / partitions >= 4 * span && entriesPerLoad / partitions >= 4) break;
    if (partitions > 1) {
      partitions = 1;
      ++loads;
      continue;
    }
  }
  if (plan->loadLimit > 0 && bytesPerLoad > plan->loadLimit) {
    const int64_t capped = std::max(down8(plan->loadLimit), 4 * partitions * span);
    entriesPerLoad = std::max<int64_t>(
        static_cast<int64_t>(static_cast<double>(entriesPerLoad) * static_cast<double>(capped) /
                             static_cast<double>(bytesPerLoad)),
        4 * int64_t{partitions});
    bytesPerLoad = capped;
  }
  // A known data size that needs fewer loads makes fewer; more are added as records come.
  int32_t initial = loads;
  if (run->plan->dataSize > 0 && bytesPerLoad > 0) {
    initial = static_cast<int32_t>(
        std::clamp<int64_t>(run->plan->dataSize / bytesPerLoad + 2, 2, loads));
  }
  *layout = planned;
  layout->areaCount = std::min(initial, loads);
  layout->largestCount = loads;
  layout->recordBytes = bytesPerLoad;
  layout->keyEntries = static_cast<int32_t>(std::min<int64_t>(entriesPerLoad, 2000000000));
  layout->minimumRecordBytes = bytesPerLoad;
  layout->minimumKeyEntries = layout->keyEntries;
  layout->firstAreaLimit = bytesPerLoad;
  // The summary share the plan counted: room for phase 1 to rebuild records that widen.
  layout->extraShare = planned.extraShare;
  plan->inputBufferCount = bufferCount;
  plan->inputBufferSize = room;
  // A table entry per 16 bytes read; shorter records fill the table before the buffer is cut.
  plan->recordsPerBuffer = static_cast<int32_t>(std::clamp<int64_t>(room / 16, 1024, 1 << 22));
  plan->partitions = partitions;
  plan->loadCount = loads;
  plan->wantedLoads = wanted;
  return 1;
}

void vhallocatefiltermem(SortRunState* run, int64_t carryRoom, Phase1BufferPlan* plan,
                         RsaChain* chain, RsaLayout* made) {
  int32_t percent = 100;
  for (;;) {
    RsaLayout layout{};
    if (vh_plan_parallel_phase1(percent, run, carryRoom, plan, &layout) == 0) {
      vhperr_raise(kMsgNoMergeMemory, 1024, 0);
    }
    vh_dump_memory_plan(run->plan, nullptr);
    vhtrace_memory_plan(run->plan, nullptr);
    *chain = RsaChain{};
    if (vh_rsa_chain_create_tolerant(&layout, 1, chain) == 42) {
      if (made != nullptr) *made = layout;
      return;
    }
    const int32_t one = 1;
    const char* id = "VHALLOCATEFILTERMEM";
    vhperr(kMsgReplanning, 2, nullptr, 2, kInsertInteger, &one, 4, kInsertText, id,
           static_cast<int>(std::strlen(id)));
    percent -= 10;
  }
}

int vh_alloc_for_clone_set(int tolerant, int32_t count, int32_t** area, void* object,
                           void** clone, unsigned cloneSet) {
  const int64_t bytes = 4 * int64_t{std::max(count, 1)};
  *area = static_cast<int32_t*>(tolerant != 0 ? vhgtmef_try(bytes) : vhgtmef(bytes));
  if (*area == nullptr) return kMsgNoMemory;
  std::memset(*area, 0, static_cast<size_t>(bytes));
  *clone = nullptr;
  if (object == nullptr) return 42;
  vhclonedmemorymap_select_set(cloneSet);
  void* copy = vhclonedmemorymap_get_clone(object);
  if (copy == nullptr) {
    copy = static_cast<CloneableObject*>(object)->operations->clone(object);
    vhclonedmemorymap_add_clone(object, copy);
  }
  vhclonedmemorymap_select_originals();
  *clone = copy;
  return 42;
}

void vh_free_for_clone_set(int32_t** area, void* object, unsigned cloneSet) {
  vhfrmef(reinterpret_cast<void**>(area));
  if (object == nullptr || cloneSet == 0) return;
  vhclonedmemorymap_select_set(cloneSet);
  if (void* copy = vhclonedmemorymap_get_clone(object); copy != nullptr) {
    vhclonedmemorymap_forget_clone(copy);
    static_cast<CloneableObject*>(object)->operations->release(copy);
  }
  vhclonedmemorymap_select_originals();
}

int vh_alloc_output_areas(int64_t size, int32_t count, OutputRecordAreas* areas) {
  if (areas->areas == nullptr && count > 0) {
    areas->areas = static_cast<void**>(vhgtmef(static_cast<int64_t>(sizeof(void*)) * count));
    std::memset(static_cast<void*>(areas->areas), 0, sizeof(void*) * static_cast<size_t>(count));
    areas->count = count;
  }
  int status = 42;
  for (int32_t i = 0; i < areas->count && size > 0 && status == 42; ++i) {
    if (areas->areas[i] != nullptr) continue;
    int64_t obtained = 0;
    status = vhbfral(size, size, 1, &areas->areas[i], &obtained);
  }
  areas->next = 0;
  return status == 42 ? 42 : kMsgNoMemory;
}

void vh_free_output_areas(OutputRecordAreas* areas) {
  for (int32_t i = 0; i < areas->count; ++i) {
    if (areas->areas[i] != nullptr) vh_free_buffer(&areas->areas[i]);
  }
  vhfrmef(reinterpret_cast<void**>(&areas->areas));
  areas->count = 0;
  areas->next = 0;
}

void vh_aggregation_buffer_memory(int32_t x, int32_t y, int64_t* merge, int64_t* total) {
  const int64_t mergeBuffer = kibSetting("VARNHOLT_MBUFF_SIZE", 4 * kMiB);
  const int64_t outputBuffer = kibSetting("VARNHOLT_OBUFF_SIZE", 2 * kMiB);
  auto c = [](int32_t k) -> int64_t { return 2 * k <= 2 ? 3 : 2 * int64_t{k}; };
  *merge = c(y) * mergeBuffer + 3 * mergeBuffer;
  *total = *merge + c(x) * outputBuffer;
}

void vh_plan_memory_floor(SortMemoryPlan* plan) {
  vh_compute_memory_facts(1, plan->applicationFlag, plan);
  if (plan->memory < kMiB) plan->memory = std::min<int64_t>(plan->addressSpaceRoom, kMiB);
  plan->memory = plan->dataSize > 0 ? std::min(plan->dataSize, plan->memory)
                                    : std::min<int64_t>(plan->memory, 100 * kMiB);
}

void vh_dump_memory_plan(const SortMemoryPlan* plan, const ProcessPlan* processPlan) {
  if (vhswitch_internal() == 0) return;
  constexpr int kMsgSection = 41;  // VHMSG
  auto section = [](const char* name) {
    vhperr_print_info(kMsgSection, nullptr, 1, kInsertText, name,
                      static_cast<int>(std::strlen(name)));
  };
  section("VH$I_1_1");
  vhdump_words(plan, sizeof *plan);
  if (processPlan != nullptr) {
    section("VH$I_1_2");
    vhdump_words(processPlan, sizeof *processPlan);
  }
  if (const ParallelProcessingControl* control = vhppctl_get(); control != nullptr) {
    section("VH$I_1_3");
    vhdump_words(control, sizeof *control);
  }
}
