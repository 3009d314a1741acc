// Services of conditions; see Condition.h.
#include "engine/functions/Condition.h"

#include "engine/fields/FieldResolution.h"

// Only the value 1 counts as resolved; any other number, 2 for example, is passed on as 0, a name
// to look up.
FieldDefinition* condition_resolve_field(void* reference, int resolved,
                                         FieldResolutionContext* context,
                                         const TextPosition* location) {
  return fieldresolution_resolve_field(reference, resolved == 1 ? 1 : 0, context, location);
}
