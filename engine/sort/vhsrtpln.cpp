// Memory plan of the sort; see vhsrtpln.h.
//
// Least form until the memory and process plan is built: a sort of records released by the
// caller gets one in-memory load and no sortwork; any other sort ends with message 1402.
#include "engine/sort/vhsrtpln.h"

#include <algorithm>

#include "engine/api/vherrframe.h"
#include "engine/sort/vhrunblk.h"

namespace {
constexpr int64_t kCallerLoadBytes = 64LL << 20;
constexpr int32_t kCallerLoadEntries = 4 << 20;
}  // namespace

void vh_plan_sort_memory(SortMemoryPlan* plan, int32_t, int32_t, RunInputFiles* fileInputs,
                         RunOutputSet*, int32_t callerRecords, int32_t, ProcessPlan* processPlan,
                         SortworkSet* sortwork, RunRecordInfo*) {
  if (callerRecords == 0 || fileInputs != nullptr) vh_raise_not_built();
  int64_t bytes = kCallerLoadBytes;
  if (plan->memory > 0) bytes = std::max<int64_t>(1 << 20, std::min(bytes, plan->memory / 2));
  plan->inMemoryLayout = RsaLayout{};
  plan->inMemoryLayout.recordBytes = bytes;
  plan->inMemoryLayout.keyEntries = kCallerLoadEntries;
  plan->inMemoryLayout.areaCount = 1;
  *processPlan = ProcessPlan{1, 1, 0, 1, 0, 0};
  sortwork->sortworkNeed = 0;
}
