// Conversion of a constant or field value whose binary integer fields declare a foreign byte
// order: the value is brought into native order, converted by the routine vhcvfix chooses, and
// written in the target's declared order.
#pragma once

#include <cstdint>

struct FieldEncodingDescriptor;

// (source, source length, source type, source descriptor or none, native source buffer of the
// source length, target, target length, target type, target descriptor or none, native result
// buffer of the target length) -> 42. A conversion failure surfaces only through the routine's
// own raise (by the current record's raise flag). A descriptor on a side whose type is not 8 or
// 9, or a pair without a field encoding routine, is internal error "VHGVCONV" 1-4.
using ValueConverter = int (*)(const void* source, int32_t sourceLength, int32_t sourceType,
                               const FieldEncodingDescriptor* sourceDescriptor,
                               void* nativeSource, void* target, int32_t targetLength,
                               int32_t targetType,
                               const FieldEncodingDescriptor* targetDescriptor,
                               void* nativeResult);

int vhgvconv(const void* source, int32_t sourceLength, int32_t sourceType,
             const FieldEncodingDescriptor* sourceDescriptor, void* nativeSource, void* target,
             int32_t targetLength, int32_t targetType,
             const FieldEncodingDescriptor* targetDescriptor, void* nativeResult);

// vhgvconv when vhcvfix has a routine for the pair, else none.
ValueConverter vh_value_converter(int32_t sourceType, const FieldEncodingDescriptor* sourceDescriptor,
                                  int32_t sourceLength, int32_t targetType,
                                  const FieldEncodingDescriptor* targetDescriptor,
                                  int32_t targetLength);
