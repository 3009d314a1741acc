// Statistics of the applications. Each application registers the figures it keeps with the
// invocation; the queries read them by id. Invalid ids are refused before anything is read.
#include "engine/sort/vhcmsta.h"

#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhfetch.h"
#include "engine/sort/vhsort.h"
#include "engine/sort/vhstatobj.h"
#include "engine/sort/vhcma.h"
#include "engine/sort/vhcopy.h"

// Answers statistics queries by number from a block of run figures, and keeps one registered block
// per application type in the invocation context. The holder is created on the first registration
// or join-side choice, while lookups leave it absent. For types 1 to 3, a run in progress takes
// precedence over the registered block.
struct ApplicationStatistics {
  RunStatistics* byType[6];  // by application type 1-5
  // Zero means no side was chosen and is read back as side 1.
  std::int32_t selectedJoinSide;
};

namespace {

// Without make the answer may be null, so readers must check it. Clearing the new holder leaves
// each type unregistered and no side selected.
ApplicationStatistics* applications(bool make) {
  InvocationContext* ctx = vhctx();
  if (ctx->applicationStatistics == nullptr && make) {
    auto* made = static_cast<ApplicationStatistics*>(vhgtmef(sizeof(ApplicationStatistics)));
    std::memset(made, 0, sizeof *made);
    ctx->applicationStatistics = made;
  }
  return ctx->applicationStatistics;
}

// Ids 16 and 20 are differences: 100 records read with 30 second records give 70. For the marked
// side they are 0 instead.
std::uint64_t sideFigure(int id, const JoinSideFigures& s, bool marked) {
  switch (id) {
    case 14: return s.recordsRead;
    case 15: return s.secondRecords;
    case 16: return marked ? 0 : s.recordsRead - s.secondRecords;
    case 17: return s.deleted;
    case 18: return s.bytesRead;
    case 19: return s.secondBytes;
    case 20: return marked ? 0 : s.bytesRead - s.secondBytes;
    default: return s.longest;  // 21
  }
}

std::uint64_t targetFigure(int id, const RunTargetFigures& t) {
  switch (id) {
    case 5: return t.records;
    case 6: return t.bytes;
    case 7: return t.deleted;
    default: return t.longest;  // 8
  }
}

}  // namespace

int vhcmsta(int id, std::uint64_t* value, int side, int outputNumber,
            const RunStatistics* statistics) {
  if (id < 1 || id > 23 || id == 13) vhperr_raise(kInvalidStatistic, 1024, 0);
  *value = 0;
  // Without statistics each valid id answers 0 and succeeds, and the output number is not checked.
  if (statistics == nullptr) return 42;
  const RunStatistics& s = *statistics;
  std::uint64_t v = 0;
  if (id >= 1 && id <= 4) {
    for (int i = 0; i < s.sourceCount; ++i) {
      const RunSourceFigures& f = s.sources[i];
      if (id == 1) v += f.records;
      if (id == 2) v += f.bytes;
      if (id == 3) v += f.deleted;
      // The longest record is a maximum over the sources, whereas the other three figures are
      // sums.
      if (id == 4 && f.longest > v) v = f.longest;
    }
  } else if (id >= 5 && id <= 8) {
    // Output numbers start at 1 and must be checked before they index the array.
    vhcmsta_check_target(s.targetCount, outputNumber);
    v = targetFigure(id, s.targets[outputNumber - 1]);
  } else if (id == 9) {
    v = s.recordsProcessed;
  } else if (id == 10) {
    v = s.bytesProcessed;
  } else if (id == 11) {
    v = s.longestProcessed;
  } else if (id == 12) {
    for (int i = 0; i < s.sortworkAreaCount; ++i) v += s.sortworkUsed[i];
  } else if (id >= 14 && id <= 21) {
    // A side out of range yields 0 without a message, unlike a bad output number.
    if (side >= 1 && side <= s.joinSideCount)
      v = sideFigure(id, s.sides[side - 1], side == s.markedSide);
  } else if (id == 22) {
    // A negative count is turned into 0 first, because the unsigned cast would make it huge.
    v = s.targetCount > 0 ? static_cast<std::uint64_t>(s.targetCount) : 0;
  } else {  // 23
    v = s.joinSourceCount > 0 ? static_cast<std::uint64_t>(s.joinSourceCount) : 0;
  }
  *value = v;
  return 42;
}

void vhcmsta_check_target(int targetCount, int target) {
  if (target < 1 || target > targetCount) vhperr_raise(kBadTargetNumber, 1024, 0);
}

RunStatistics* vhappl_statistics_object(int applicationType) {
  // A running sort keeps its figures in its own control and refreshes the block on each query.
  if (applicationType == 1 && vhsortctl_current() != nullptr) return vhsort_statistics();
  // This must come before the registered lookup, or a query during a merge would get the
  // registered block instead of the running one's figures.
  if (applicationType == 2 && (vhmerge_direct() != 0 || vhsortctl_current() != nullptr)) {
    return vhmerge_statistics();
  }
  if (applicationType == 3 && (vhcopy_holder() != nullptr || vhsortctl_current() != nullptr)) {
    return vhcopy_statistics();
  }
  ApplicationStatistics* a = applications(false);
  if (a == nullptr || applicationType < 1 || applicationType > 5) return nullptr;
  return a->byType[applicationType];
}

// Only the pointer is stored, so the block must outlive its registration; passing null removes it.
// Types outside 1 to 5 are ignored before the holder is created.
void vhappl_set_statistics_object(int applicationType, RunStatistics* statistics) {
  if (applicationType < 1 || applicationType > 5) return;
  applications(true)->byType[applicationType] = statistics;
}

int vhjoin_selected_side() {
  ApplicationStatistics* a = applications(false);
  return a == nullptr || a->selectedJoinSide == 0 ? 1 : a->selectedJoinSide;
}

void vhjoin_select_side(int side) { applications(true)->selectedJoinSide = side; }
