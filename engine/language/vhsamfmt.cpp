// Same field format; see vhsamfmt.h.
#include "engine/language/vhsamfmt.h"

#include <cstring>

#include "common/ValueHandling/FieldEncodingDescriptor.h"

// Compares type and length first and the attribute blocks last, by contents, so separate but equal
// blocks match.
int vh_same_field_format(int32_t type, int32_t length, const FieldEncodingDescriptor* attributes,
                         int32_t otherType, int32_t otherLength,
                         const FieldEncodingDescriptor* otherAttributes) {
  if (type != otherType || length != otherLength) return 0;
  // Tested before the pointers, so even a field of these types compared with itself gives 0.
  if (type == 10 || type == 11) return 0;
  // Also covers two null pointers; after it, one null means a difference.
  if (attributes == otherAttributes) return 1;
  if (attributes == nullptr || otherAttributes == nullptr) return 0;
  return std::memcmp(attributes, otherAttributes, sizeof(FieldEncodingDescriptor)) == 0 ? 1 : 0;
}
