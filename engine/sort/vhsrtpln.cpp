// The memory plan is not built yet: the run ends with message 1402.
#include "engine/sort/vhsrtpln.h"

#include "engine/api/vherrframe.h"

void vh_plan_sort_memory(SortMemoryPlan*, int32_t, int32_t, RunInputFiles*, RunOutputSet*,
                         int32_t, int32_t, ProcessPlan*, SortworkSet*, RunRecordInfo*) {
  vh_raise_not_built();
}
