// Byte-order hooks of the token layout. Every 8-byte field of a token passes through one of them
// on writing and on reading; they decide once that the host order is kept and never swap.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
// The token codec's flag: -1 until decided, then 0 (keep the host order).
TESS_EXPORT extern short tk_big_flag;

// Decides the token codec's flag (sets it to 0); returns 0.
TESS_EXPORT int tk_assign_big_flag(void);
// Decides the stream class's flag (sets it to 0); returns 0.
TESS_EXPORT int tk_assign_big_flag2(void);
// Passes an 8-byte double through the token codec's hook; returns 0.
TESS_EXPORT int TOK_swap_double(void* value);
// Passes an 8-byte integer through the token codec's hook; returns 0.
TESS_EXPORT int TOK_swap_vlong(void* value);
// Passes a long long through the stream class's hook; returns 0.
TESS_EXPORT int TOK_swap_jlong(long long* value);
// Rewrites the 16-bit value at text in big-endian order, always; returns 0.
TESS_EXPORT int TOK_bigendian_short(char* text);
}
