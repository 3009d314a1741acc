// Small engine utilities of the call interface; see vhsmallutil.h.
#include "engine/api/vhsmallutil.h"

#include "common/Generic/Utilities/IndexableIDAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/execution/RunContext.h"

namespace {

bool listHolds(const InputList& list, const InputEntry* source) {
  for (const InputEntry* entry = list.head; entry != nullptr; entry = entry->next)
    if (entry == source) return true;
  return false;
}

}  // namespace

IndexableIDAllocator* vhidalloc_new() {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) reportInternalError(__FILE__, __LINE__);
  IndexableIDAllocator* allocator = IndexableIDAllocator::create(0, 1, 10000);
  collector->add(allocator);
  return allocator;
}

int vhjoin_source_side(const TaskDefinition* task, const InputEntry* source) {
  if (task == nullptr || task->joinSides == nullptr) return 0;
  int side = 0;
  if (listHolds(task->joinSides->inputs, source)) side = 1;
  if (task->joinSidesTail != nullptr && listHolds(task->joinSidesTail->inputs, source)) side = 2;
  return side;
}

RecordNumberRecord* vh_new_record_number() {
  auto* record = static_cast<RecordNumberRecord*>(vhgtmef(sizeof(RecordNumberRecord)));
  record->start = 0;
  record->eachPartition = 0;
  return record;
}
