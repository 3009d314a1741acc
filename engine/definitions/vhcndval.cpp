// Conditional values; see vhcndval.h.
#include "engine/definitions/vhcndval.h"

#include "engine/api/vherrframe.h"

FieldProcessingInfo* vh_new_conditional_value(ProcessingContext*, ConditionalValue*) {
  vh_raise_not_built();
}
