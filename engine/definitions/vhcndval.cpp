// Conditional values; see vhcndval.h.
#include "engine/definitions/vhcndval.h"

#include "engine/api/vherrframe.h"

namespace {
constexpr int kNotBuilt = 1402;  // CALLNOTAPPLICABLE
}

FieldProcessingInfo* vh_new_conditional_value(ProcessingContext*, ConditionalValue*) {
  vhperr_raise(kNotBuilt, 1024, 0);
}
