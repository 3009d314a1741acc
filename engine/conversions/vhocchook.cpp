// Occurrence hooks of repeating fields.
#include "engine/conversions/vhocchook.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"

// Tells whether a dimension has occurrences and makes hooks that remember its count.
int vh_dimension_has_occurrences(const OccurrenceDimension* dimension) {
  return dimension != nullptr &&
                 (dimension->occurrenceCount != 0 || dimension->occurrenceCountCopy != 0)
             ? 1
             : 0;
}

OccurrenceHook* vh_new_occurrence_hook(const OccurrenceDimension* dimension) {
  auto* hook = static_cast<OccurrenceHook*>(vhgtmef(sizeof(OccurrenceHook)));
  std::memset(hook, 0, sizeof(OccurrenceHook));
  hook->dimension = dimension;
  // The count is a snapshot while the dimension pointer stays live, so a later change to the
  // dimension shows only through the pointer.
  hook->occurrenceCount = dimension->occurrenceCount;
  return hook;
}
