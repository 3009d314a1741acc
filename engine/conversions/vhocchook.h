// Occurrence hooks: what the conversions of a field that repeats (a field with a dimension)
// need to know of its occurrences while conversion settings are in force.
#pragma once

#include <cstdint>

struct OccurrenceDimension;

struct OccurrenceHook {
  const OccurrenceDimension* dimension;
  int32_t occurrenceCount;  // the dimension's count when the hook was made
};

// 1 when the dimension's occurrence words are set.
int vh_dimension_has_occurrences(const OccurrenceDimension* dimension);

// A new hook over the field's dimension (general area).
OccurrenceHook* vh_new_occurrence_hook(const OccurrenceDimension* dimension);
