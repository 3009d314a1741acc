// Comparison by data type: two values of one representation ordered without converting them.
//
// Every routine takes (a, a length, b, b length) and returns -1 when a is lower, 0 when equal and
// 1 when a is higher. The floating-point forms the engine does not compute with stop the process.
#pragma once

#include <cstdint>

// Unsigned bytes over the shorter length; when equal, the shorter string is lower (codes 0, 15,
// 20, 21).
int vh_compare_bytes(const void* a, int32_t aLength, const void* b, int32_t bLength);
// As vh_compare_bytes over the common length; then the longer string's tail decides by its first
// byte that differs from pad (below pad: the longer is lower). *unexamined (may be null) receives
// the tail bytes not looked at.
int vh_compare_padded(const void* a, int32_t aLength, const void* b, int32_t bLength,
                      unsigned char pad, int32_t* unexamined);
// Exact decimal values (sign byte 1 plus or 0 minus, 16-bit integer-digit count, digits).
int vh_compare_xen(const void* a, int32_t aLength, const void* b, int32_t bLength);
// Leading separate sign working values: the '+' value is higher when the signs differ.
int vh_compare_separate_sign(const void* a, int32_t aLength, const void* b, int32_t bLength);
// Unsigned decimal working values, byte by byte over a's length.
int vh_compare_digit_strings(const void* a, int32_t aLength, const void* b, int32_t bLength);
// Packed decimal, by the exported packed-decimal comparison.
int vh_compare_packed(const void* a, int32_t aLength, const void* b, int32_t bLength);
// Signed and unsigned binary integers of 1 to 8 bytes in native order. Internal errors
// "VHCMPSI" 1 (length above 8), "VHCMPUI" 1 (length 0) and 2 (length above 8).
int vhcmpsi(const void* a, int32_t aLength, const void* b, int32_t bLength);
int vhcmpui(const void* a, int32_t aLength, const void* b, int32_t bLength);
// Native single and double precision; a value that is not a number equals everything.
int vh_compare_float(const void* a, int32_t aLength, const void* b, int32_t bLength);
int vh_compare_double(const void* a, int32_t aLength, const void* b, int32_t bLength);
// The floating-point forms without arithmetic: internal error <name> 1.
int vhcmpgf(const void* a, int32_t aLength, const void* b, int32_t bLength);
int vhcmphf(const void* a, int32_t aLength, const void* b, int32_t bLength);
int vhcmpsf(const void* a, int32_t aLength, const void* b, int32_t bLength);
int vhcmptf(const void* a, int32_t aLength, const void* b, int32_t bLength);
// Bit values (lengths in bits), by the bit-string comparison with a bit offset of 0.
int vh_compare_bit_values(const void* a, int32_t aLength, const void* b, int32_t bLength);
