// The pointer set of the definition checks; see PointerSet.h.
#include "engine/fields/PointerSet.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

namespace {

constexpr int32_t kFirstCapacity = 32;
constexpr int32_t kLargestCapacity = 1024;
constexpr int kMsgLimitReached = 208;  // MLIMT
constexpr int kSeverityLimit = 1024;

const void** newSlots(int32_t count) {
  return static_cast<const void**>(vhgtmef(static_cast<int64_t>(sizeof(void*)) * count));
}

}  // namespace

PointerSet::~PointerSet() { pointerset_free(this); }

void pointerset_init(PointerSet* set) {
  pointerset_free(set);
  set->begin = newSlots(kFirstCapacity);
  set->end = set->begin;
  set->capacity = kFirstCapacity;
}

void pointerset_free(PointerSet* set) {
  if (set->begin != nullptr) {
    void* slots = static_cast<void*>(set->begin);
    vhfrmef(&slots);
  }
  set->begin = nullptr;
  set->end = nullptr;
  set->capacity = 0;
}

int pointerset_add(const void* pointer, PointerSet* set) {
  // The membership test comes first: a pointer already held is found in a full set too.
  for (const void** slot = set->begin; slot != set->end; ++slot) {
    if (*slot == pointer) return 1;
  }
  if (set->begin == nullptr) pointerset_init(set);
  const int32_t count = pointerset_count(set);
  if (count >= set->capacity) {
    // The catalogue's text for 208 speaks of tokens; it is the number the limit has always had.
    if (set->capacity >= kLargestCapacity) vhperr_raise(kMsgLimitReached, kSeverityLimit, 0);
    int32_t capacity = set->capacity * 2;
    if (capacity > kLargestCapacity) capacity = kLargestCapacity;
    const void** slots = newSlots(capacity);
    std::memcpy(static_cast<void*>(slots), static_cast<const void*>(set->begin),
                sizeof(void*) * static_cast<size_t>(count));
    void* old = static_cast<void*>(set->begin);
    vhfrmef(&old);
    set->begin = slots;
    set->end = slots + count;
    set->capacity = capacity;
  }
  *set->end++ = pointer;
  return 0;
}

void pointerset_pop(PointerSet* set) {
  if (set->end != set->begin) --set->end;
}
