// Field processing information of computed fields. The accumulator and value builders these
// need are not built yet: both report message 1402 and end the run.
#include "engine/definitions/vhflinival.h"

#include "engine/api/vherrframe.h"

namespace {
constexpr int kNotBuilt = 1402;  // CALLNOTAPPLICABLE
}

FieldProcessingInfo* vhflini_aggregate(ProcessingContext*, FieldDefinition*) {
  vhperr_raise(kNotBuilt, 1024, 0);
}

FieldProcessingInfo* vhflini_value_field(ProcessingContext*, FieldDefinition*) {
  vhperr_raise(kNotBuilt, 1024, 0);
}
