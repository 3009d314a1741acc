// Conversion of literals into the form of the field they meet, and the small services of the
// input field conversion: unsigned resizing, decimal scaling, key type numbers and a per-
// invocation pointer stack.
#pragma once

#include <cstdint>

struct FieldEncodingDescriptor;
struct ConversionStatus;

// Converts one literal: 1 on success, 0 when it does not convert (an overflow on the way, a
// double beyond the float range into a 4-byte float, no routine for the pair, or a 4-byte float
// that does not hold the value exactly). With stop set a failure is internal error "VHICVDT" 1.
// Errors other than overflows pass on to the outer frames.
int vhicvdt(int32_t sourceCode, const FieldEncodingDescriptor* sourceAttributes, const void* source,
            int32_t sourceLength, int32_t targetCode,
            const FieldEncodingDescriptor* targetAttributes, void* target, int32_t targetLength,
            int stop);

// The key type number of the key comparison kernels for a code and length; internal errors
// "VHIKTYP" 1-5 for lengths and codes without one.
int32_t vh_key_type(int32_t code, int32_t length);
// 1 for binary integers (codes 8, 9) longer than one byte.
int vh_int_key_narrowable(int32_t code, int32_t length);

// The invocation's stack of pointers.
void vh_descriptor_stack_push(void* pointer);
void* vh_descriptor_stack_pop();   // null when empty
void* vh_descriptor_stack_top();   // null when empty
