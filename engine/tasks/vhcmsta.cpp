// Statistics of the applications; see vhcmsta.h.
//
// Each application keeps one RunStatistics block per run and refreshes it from its counters
// whenever it is asked for; the queries read it by id. Invalid ids are refused before anything
// is read.
#include "engine/tasks/vhcmsta.h"

#include "engine/partitions/OutputPartitioner.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/tasks/vhcca.h"
#include "engine/tasks/vhfetch.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhsort.h"
#include "engine/tasks/vhstatobj.h"
#include "engine/tasks/vhcja.h"
#include "engine/tasks/vhcma.h"

// Turns the counters a run keeps into a statistics block and answers queries on it by numeric id.
// A block is allocated zeroed with its arrays sized once, and later refreshes overwrite the
// figures in place, so the array sizes chosen at creation bind every refresh. Queries by
// application type first ask an application that is still running and otherwise take the block
// recorded in a table hung on the invocation context. Only the setters create that table, so the
// readers must cope with its absence.
struct ApplicationStatistics {
  RunStatistics* byType[6];  // by application type 1-5
  std::int32_t selectedJoinSide;
};

namespace {


// Can return null when make is false, so readers test the result; setters pass true and
// dereference it directly. Zeroing the new table leaves every block pointer null and the join side
// 0, which vhjoin_selected_side reads as side 1.
ApplicationStatistics* applications(bool make) {
  InvocationContext* ctx = vhctx();
  if (ctx->applicationStatistics == nullptr && make) {
    auto* made = static_cast<ApplicationStatistics*>(vhgtmef(sizeof(ApplicationStatistics)));
    std::memset(made, 0, sizeof *made);
    ctx->applicationStatistics = made;
  }
  return ctx->applicationStatistics;
}

// The memory is cleared bytewise and no constructor runs, so T must be a plain type for which
// all-zero bytes are a valid start.
template <class T>
T* zeroedArray(int count) {
  auto* made = static_cast<T*>(vhgtmef(static_cast<std::int64_t>(sizeof(T)) * count));
  std::memset(made, 0, sizeof(T) * static_cast<size_t>(count));
  return made;
}

// Adding one byte less than a MiB before the whole-number division rounds up: 1 byte and 1048576
// bytes both give 1, 1048577 bytes give 2.
double megabytesUp(std::int64_t bytes) {
  return bytes <= 0 ? 0 : static_cast<double>((bytes + 1048575) / 1048576);
}

// Expects an id from 14 to 21, since the default branch answers for whatever is left. The unpaired
// figures, 16 and 20, are derived: 10 records read and 7 paired give 3, or 0 on the suppressed
// side.
double sideFigure(int id, const InputSideStatistics& s, bool suppressed) {
  switch (id) {
    case 14: return s.recordsRead;
    case 15: return s.recordsPaired;
    case 16: return suppressed ? 0 : s.recordsRead - s.recordsPaired;
    case 17: return s.recordsDeleted;
    case 18: return s.bytesRead;
    case 19: return s.bytesPaired;
    case 20: return suppressed ? 0 : s.bytesRead - s.bytesPaired;
    default: return s.longestRead;  // 21
  }
}

// The caller must have limited id to 5 to 8; another id would read as the longest record written.
double targetFigure(int id, const TargetStatistics& t) {
  switch (id) {
    case 5: return t.recordsWritten;
    case 6: return t.bytesWritten;
    case 7: return t.recordsDeleted;
    default: return t.longestWritten;  // 8
  }
}

// A target's list of partitions copied node by node.
TargetStatistics* copyPartitions(const TargetStatistics* from) {
  TargetStatistics* first = nullptr;
  // link addresses the pointer to fill next, first the head and then the last node's next. This
  // keeps the source order and needs no special case for an empty list, which gives null.
  TargetStatistics** link = &first;
  for (; from != nullptr; from = from->next) {
    auto* node = zeroedArray<TargetStatistics>(1);
    *node = *from;
    // The assignment above also copied the source's next pointer; without this reset the last
    // copied node could still point into the source list.
    node->next = nullptr;
    *link = node;
    link = &node->next;
  }
  return first;
}

}  // namespace

void vhcmsta_create(RunStatistics** block, const RunStatisticsInput* run) {
  auto* s = zeroedArray<RunStatistics>(1);
  s->sideCount = 1;
  s->inputs = zeroedArray<InputSideStatistics>(1);
  // A run without targets still gets one zeroed entry, so a query for target 1 finds figures of 0
  // instead of raising.
  s->targetCount = run->targetCount > 0 ? run->targetCount : 1;
  s->targets = zeroedArray<TargetStatistics>(s->targetCount);
  // workspaceCount records whether the run had sortwork bytes at creation; vhcmsta_refresh
  // compares later runs against it.
  if (run->sortworkBytes != nullptr) {
    s->workspaceCount = 1;
    s->workspaceBytes = zeroedArray<double>(1);
  }
  *block = s;
  vhcmsta_refresh(s, run);
}

// Creation already ends with a refresh, hence the early return. The holder keeps the same block
// from then on.
void vhcmsta_get(RunStatistics** holder, const RunStatisticsInput* run) {
  if (*holder == nullptr) {
    vhcmsta_create(holder, run);
    return;
  }
  vhcmsta_refresh(*holder, run);
}

void vhcmsta_refresh(RunStatistics* s, const RunStatisticsInput* run) {
  // The work-space array exists only if sortwork bytes were given at creation. A run that differs
  // on this would write through a missing array or leave an old figure standing, so it is an
  // internal error.
  if ((run->sortworkBytes != nullptr) != (s->workspaceCount == 1) || s->workspaceCount > 1)
    reportInternalError(__FILE__, __LINE__);
  if (run->sortworkBytes != nullptr) s->workspaceBytes[0] = *run->sortworkBytes;
  std::int64_t inUse = 0, largePeak = 0, general = 0;
  vhmem_invocation_usage(&inUse, &largePeak, &general);
  s->virtualMemoryMB = megabytesUp(inUse + general);
  // Physical memory is what the process has held resident at its peak (the kernel's figure),
  // not the reservations of the large area, which a small run may never touch.
  (void)largePeak;
  std::int64_t resident = vhmem_update_peak_rss();
  struct rusage usage {};
  // ru_maxrss is in kilobytes on Linux, hence the factor 1024. If the call fails, the figure from
  // vhmem stands alone.
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    resident = std::max<std::int64_t>(resident, static_cast<std::int64_t>(usage.ru_maxrss) * 1024);
  }
  s->physicalMemoryMB = megabytesUp(resident);
  s->taskMemoryGuidelineMB = 0;
  s->jobMemoryGuidelineMB = 0;
  // Only inputs[0] is filled below, so a block with several sides, such as a join's, must not come
  // through here.
  if (s->sideCount != 1) vhinterr("SMISTLO", 1);
  InputSideStatistics& side = s->inputs[0];
  // With no first input the side keeps the figures of the previous refresh, or zeros in a new
  // block, and the totals after this branch are taken from those.
  if (const InputCounters* in = run->firstInput; in != nullptr) {
    side.recordsRead = in->recordsRead;
    side.recordsDeleted = in->recordsDiscarded;
    // Processed means read less discarded: 100 records read and 30 discarded give 70. Bytes follow
    // the same rule.
    side.recordsProcessed = in->recordsRead - in->recordsDiscarded;
    side.recordsPaired = 0;
    side.longestRead = in->longestRead;
    side.bytesRead = in->bytesRead;
    side.bytesDeleted = in->bytesDiscarded;
    side.bytesProcessed = in->bytesRead - in->bytesDiscarded;
    side.bytesPaired = 0;
    side.longestDelivered = in->longestDelivered;
    side.recordsKept = in->recordsKept;
    side.bytesKept = in->bytesKept;
  }
  s->processedRecords = side.recordsProcessed;
  s->processedBytes = side.bytesProcessed;
  s->longestDelivered = side.longestDelivered;
  // The smaller count bounds the loop: the block's array does not grow after creation, and the
  // run's array may be shorter than the block's, as with 0 targets against the minimum of one.
  const int targets = run->targetCount < s->targetCount ? run->targetCount : s->targetCount;
  for (int i = 0; i < targets; ++i) {
    const OutputStatistics* out = run->targets != nullptr ? run->targets[i] : nullptr;
    // A null entry leaves the target's earlier figures untouched; it does not reset them.
    if (out == nullptr) continue;
    TargetStatistics& t = s->targets[i];
    t.longestWritten = out->largestLength;
    t.recordsWritten = out->recordsWritten;
    t.bytesWritten = out->bytesWritten;
    // A partitioned target: its figures per partition file too.
    if (const OutputPartitioner* partitioner = outputpartitioner_of_target(i)) {
      outputpartitioner_get_statistics(&t, partitioner);
    }
  }
}

// Each struct assignment copies pointers as well, so the arrays are replaced one by one with fresh
// copies. A pointer field added to these structs needs its own step here, or the copy and the
// source will share its data.
RunStatistics* vhcmsta_copy(const RunStatistics* from) {
  if (from->sideCount < 1 || from->targetCount < 1) reportInternalError(__FILE__, __LINE__);
  auto* s = zeroedArray<RunStatistics>(1);
  *s = *from;
  if (from->workspaceCount > 0) {
    s->workspaceBytes = zeroedArray<double>(from->workspaceCount);
    std::memcpy(s->workspaceBytes, from->workspaceBytes,
                sizeof(double) * static_cast<size_t>(from->workspaceCount));
  }
  s->inputs = zeroedArray<InputSideStatistics>(from->sideCount);
  for (int i = 0; i < from->sideCount; ++i) {
    s->inputs[i] = from->inputs[i];
    const int sources = from->inputs[i].sourceCount;
    if (sources > 0 && from->inputs[i].sources != nullptr) {
      s->inputs[i].sources = zeroedArray<StatisticsSourceName>(sources);
      std::memcpy(s->inputs[i].sources, from->inputs[i].sources,
                  sizeof(StatisticsSourceName) * static_cast<size_t>(sources));
    }
  }
  s->targets = zeroedArray<TargetStatistics>(from->targetCount);
  for (int i = 0; i < from->targetCount; ++i) {
    s->targets[i] = from->targets[i];
    if (from->targets[i].partitioned != 0)
      s->targets[i].partitions = copyPartitions(from->targets[i].partitions);
  }
  return s;
}

int vhcmsta_value(int id, double* value, int side, int target, const RunStatistics* block) {
  // The id is checked before the block, so a bad id raises even when there are no statistics,
  // while a bad target number raises only when a block exists.
  if (id < 1 || id > 23 || id == 13) vhperr_raise(kInvalidStatistic, 1024, 0);
  *value = 0;
  if (block == nullptr) return 42;
  const RunStatistics& s = *block;
  double v = 0;
  if (id >= 1 && id <= 4) {
    // Ids 1 to 3 add up the sides, id 4 takes the maximum. Two sides with 100 and 250 records and
    // longest records of 80 and 60 give 350 for id 1 and 80 for id 4.
    for (int i = 0; i < s.sideCount; ++i) {
      const InputSideStatistics& f = s.inputs[i];
      if (id == 1) v += f.recordsRead;
      if (id == 2) v += f.bytesRead;
      if (id == 3) v += f.recordsDeleted;
      if (id == 4 && f.longestRead > v) v = f.longestRead;
    }
  } else if (id >= 5 && id <= 8) {
    // The check must come first: it raises for a number outside the array, which the 1-based index
    // below relies on.
    vhcmsta_check_target(s.targetCount, target);
    v = targetFigure(id, s.targets[target - 1]);
  } else if (id == 9) {
    v = s.processedRecords;
  } else if (id == 10) {
    v = s.processedBytes;
  } else if (id == 11) {
    v = s.longestDelivered;
  } else if (id == 12) {
    for (int i = 0; i < s.workspaceCount; ++i) v += s.workspaceBytes[i];
  } else if (id >= 14 && id <= 21) {
    vhcmsta_check_side(s.sideCount, side);
    // vhcmsta_check_side accepts every number, so this test alone keeps the index inside the
    // array; a side outside it leaves the value at 0.
    if (side >= 1 && side <= s.sideCount)
      v = sideFigure(id, s.inputs[side - 1], side == s.unpairedSuppressedSide);
  } else if (id == 22) {
    v = s.targetCount > 0 ? s.targetCount : 0;
  } else {  // 23
    v = s.sideCount > 0 ? s.sideCount : 0;
  }
  *value = v;
  return 42;
}

void vhcmsta_check_target(int targetCount, int target) {
  if (target < 1 || target > targetCount) vhperr_raise(kBadTargetNumber, 1024, 0);
}

void vhcmsta_check_side(int, int) {}

// Merges and copies can run through the sort core, so a current sort control also counts as a
// running application for types 2 and 3. A type that is not running falls through to the recorded
// block.
RunStatistics* vh_application_statistics(int applicationType) {
  // A running sort keeps its figures in its own control and refreshes the block on each query.
  if (applicationType == 1 && vhsortctl_current() != nullptr) return vhsort_statistics();
  if (applicationType == 2 && (vhmerge_direct() != 0 || vhsortctl_current() != nullptr)) {
    return vhmerge_statistics();
  }
  if (applicationType == 3 && (vhcopy_holder() != nullptr || vhsortctl_current() != nullptr)) {
    return vhcopy_statistics();
  }
  // A running join keeps its figures in its own state.
  if (applicationType == 4) {
    const JoinHolder* join = vhjoin_holder();
    if (join != nullptr && join->join != nullptr) return vhjoin_statistics();
  }
  ApplicationStatistics* a = applications(false);
  if (a == nullptr || applicationType < 1 || applicationType > 5) return nullptr;
  return a->byType[applicationType];
}

// Keeps the pointer, not a copy, so the block must live as long as queries may ask for it. A type
// outside 1 to 5 is ignored.
void vh_set_application_statistics(int applicationType, RunStatistics* statistics) {
  if (applicationType < 1 || applicationType > 5) return;
  applications(true)->byType[applicationType] = statistics;
}

int vhjoin_selected_side() {
  ApplicationStatistics* a = applications(false);
  return a == nullptr || a->selectedJoinSide == 0 ? 1 : a->selectedJoinSide;
}

// The side is stored unchecked; storing 0 brings back the default of side 1.
void vhjoin_select_side(int side) { applications(true)->selectedJoinSide = side; }
