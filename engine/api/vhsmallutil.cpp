// Small engine utilities of the call interface; see vhsmallutil.h.
#include "engine/api/vhsmallutil.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Generic/Utilities/IndexableIDAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/execution/RunContext.h"

namespace {

// Provides small independent services to the engine: identifier allocators, a join-side lookup,
// complete descriptor reads and writes, and fixed-width text copies. No state is kept here between
// calls; what is allocated lives in the general area or with the invocation's object collector.
bool listHolds(const InputList& list, const InputEntry* source) {
  for (const InputEntry* entry = list.head; entry != nullptr; entry = entry->next)
    if (entry == source) return true;
  return false;
}

}  // namespace

IndexableIDAllocator* vhidalloc_new() { return vh_new_id_allocator(); }

IndexableIDAllocator* vh_new_id_allocator() {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) reportInternalError(__FILE__, __LINE__);
  IndexableIDAllocator* allocator = IndexableIDAllocator::create(0, 1, 10000);
  // The collector takes over the allocator, so callers must not delete it.
  collector->add(allocator);
  return allocator;
}

int vhjoin_source_side(const TaskDefinition* task, const InputEntry* source) {
  if (task == nullptr || task->joinSides == nullptr) return 0;
  int side = 0;
  if (listHolds(task->joinSides->inputs, source)) side = 1;
  // Without a tail the first list alone decides.
  if (task->joinSidesTail != nullptr && listHolds(task->joinSidesTail->inputs, source)) side = 2;
  return side;
}

RecordNumberRecord* vh_new_record_number() {
  auto* record = static_cast<RecordNumberRecord*>(vhgtmef(sizeof(RecordNumberRecord)));
  record->start = 0;
  record->eachPartition = 0;
  return record;
}

size_t vh_read_whole(int descriptor, void* data, size_t length) {
  auto* bytes = static_cast<char*>(data);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::read(descriptor, bytes + done, length - done);
    // An interrupted read moved no bytes, so it is repeated at the same offset.
    if (n < 0 && errno == EINTR) continue;
    // End of data and failure both end the loop; the caller sees either as a count below length.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool vh_write_whole(int descriptor, const void* data, size_t length) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t n = ::write(descriptor, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // After a short write of 60 out of 100 bytes, the next one starts at byte 60 with 40 left.
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

void vh_ignore_argument(void*) {}

int vh_copy_blank_padded(const void* text, int32_t length, void* target, int32_t targetLength) {
  // Must come first: a negative target length would turn into a huge size in memset.
  if (targetLength <= 0) return 42;
  // Length 3 into a target of 8 copies 3 and pads 5; length 12 copies 8 and pads none.
  const int32_t held = length <= 0 ? 0 : (length < targetLength ? length : targetLength);
  auto* out = static_cast<char*>(target);
  // With nothing to copy, text is not touched and may be null.
  if (held > 0) std::memcpy(out, text, static_cast<size_t>(held));
  std::memset(out + held, ' ', static_cast<size_t>(targetLength - held));
  return 42;
}
