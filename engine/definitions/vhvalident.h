// Value-id entries: where a field reference stands for a value that a record descriptor knows
// by its value id (the whole source record, for instance) instead of a field of a layout.
#pragma once

#include <cstdint>

// The entry a field reference (ValueNode of reference kind 1) may point at (definition kind 4).
struct ValueIdEntry {
  int32_t kind;     // 4
  int32_t marked;   // 0 when made; the caller sets 1 once it stored the value id
  int32_t length;   // 0
  int32_t valueId;  // stored by the caller
};
static_assert(sizeof(ValueIdEntry) == 16, "the entry keeps its four words");

constexpr int32_t kValueIdEntryKind = 4;

// A new empty entry (kind 4, length 0, no id, not marked) from the general area.
ValueIdEntry* vh_new_empty_entry();
