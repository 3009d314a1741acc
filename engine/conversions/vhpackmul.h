// Packed decimal multiplication.
#pragma once

#include <cstdint>

struct ConversionStatus;

// Multiplies two packed decimals (sign in the last low half-byte: 0xD negative, others
// positive) into a packed decimal of outLength bytes (sign 0xC or 0xD). 1 on success; 0 when a
// digit half-byte is not 0-9 or the product does not fit (the target is then zeros, positive).
int vh_packed_multiply(const void* first, int32_t firstLength, const void* second,
                       int32_t secondLength, void* out, int32_t outLength);

// Output-side packed multiplication: the product of two packed decimals into a packed target of
// outLength bytes. 42 when the product was stored; 29 (PDOVF) when it does not fit the target or
// an operand holds a half-byte that is no digit, raised through the record's conversion-error
// handling (status, else the current record) with the target left zero. Never a silent 0.
int vhipdml(const void* first, int32_t firstLength, const void* second, int32_t secondLength,
            void* out, int32_t outLength, const ConversionStatus* status);
