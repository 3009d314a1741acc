// A bounded stack of distinct pointers with a membership test. The checks of definitions that
// refer to each other (conditions, hierarchies, aggregation options, output and report
// definitions, database parameters) add the definition they enter and pop it when they leave;
// finding it already in the set means a circular definition.
//
// Slots come from the invocation's general memory area: 32 at first, doubled when full, at most
// 1024. A set that is full at 1024 takes no new pointer: adding one raises message 208 at
// severity 1024. The set frees its slots when it goes out of scope (also when a raised message
// unwinds past it), so a check keeps it on its stack.
#pragma once

#include <cstdint>

struct PointerSet {
  const void** begin = nullptr;  // the first slot
  const void** end = nullptr;    // the next free slot
  int32_t capacity = 0;

  PointerSet() = default;
  PointerSet(const PointerSet&) = delete;
  PointerSet& operator=(const PointerSet&) = delete;
  ~PointerSet();
};

// Makes the set empty with 32 slots (slots it held are freed first).
void pointerset_init(PointerSet* set);

// Frees the slots; all fields cleared.
void pointerset_free(PointerSet* set);

// 1 when the pointer is already in the set (it is not added again); else appends it and answers
// 0. A set without slots gets its first 32 here. A new pointer for a full set of 1024 raises
// message 208 (severity 1024); a pointer already held is found even then.
int pointerset_add(const void* pointer, PointerSet* set);

// Drops the last pointer; an empty set stays empty.
void pointerset_pop(PointerSet* set);

// The number of pointers held.
inline int32_t pointerset_count(const PointerSet* set) {
  return static_cast<int32_t>(set->end - set->begin);
}
