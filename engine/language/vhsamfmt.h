// Whether two fields have the same format.
#pragma once

#include <cstdint>

struct FieldEncodingDescriptor;

// 1 when both fields have the same type, length and encoding attributes (no attributes on
// either side, or attribute blocks with the same contents); floating-point fields never count
// as the same.
int vh_same_field_format(int32_t type, int32_t length, const FieldEncodingDescriptor* attributes,
                         int32_t otherType, int32_t otherLength,
                         const FieldEncodingDescriptor* otherAttributes);
