// Services of conditions; see Condition.h.
#include "engine/modules/Condition.h"

#include "engine/modules/FieldResolution.h"

FieldDefinition* condition_resolve_field(void* reference, int resolved,
                                         FieldResolutionContext* context,
                                         const TextPosition* location) {
  return fieldresolution_resolve_field(reference, resolved == 1 ? 1 : 0, context, location);
}
