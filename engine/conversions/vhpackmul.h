// Packed decimal multiplication.
#pragma once

#include <cstdint>

// Multiplies two packed decimals (sign in the last low half-byte: 0xD negative, others
// positive) into a packed decimal of outLength bytes (sign 0xC or 0xD). 1 on success; 0 when a
// digit half-byte is not 0-9 or the product does not fit (the target is then zeros, positive).
int vh_packed_multiply(const void* first, int32_t firstLength, const void* second,
                       int32_t secondLength, void* out, int32_t outLength);
