// Unsigned 64-bit arithmetic on vlong_vr, the two-word value of the portable layer, without a
// native 64-bit type: the 8 bytes are four 16-bit limbs, limb 0 the least significant. Every
// result may share storage with an operand. Statuses: 0 success, -1 overflow (a carry, limb or bit
// lost at the top), -2 a borrow out of the top (a < b), -3 division by zero.
#pragma once

#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
// out = a + b modulo 2^64; -1 when a carry leaves the top limb.
TESS_EXPORT int VARN_add_vlong_vr(const vlong_vr* a, const vlong_vr* b, vlong_vr* out);
// v = v + n, n read as an unsigned 32-bit value (so -1 adds 4294967295).
TESS_EXPORT int VARN_incr_vlong_vr(vlong_vr* v, int n);
// out = a - b modulo 2^64; -2 when a < b.
TESS_EXPORT int VARN_sub_vlong_vr(const vlong_vr* a, const vlong_vr* b, vlong_vr* out);
// v = v - n, n read as an unsigned 32-bit value.
TESS_EXPORT int VARN_decr_vlong_vr(vlong_vr* v, int n);
// out = the low 64 bits of a x b; -1 when the true product exceeds 2^64 - 1.
TESS_EXPORT int VARN_mult_vlong_vlong_vr(const vlong_vr* a, const vlong_vr* b, vlong_vr* out);
// out = a x n, n read as an unsigned 32-bit value.
TESS_EXPORT int VARN_mult_vlong_vr(const vlong_vr* a, int n, vlong_vr* out);
// q = n / d, r = n mod d; -3 (q and r untouched) when d is 0.
TESS_EXPORT int VARN_div_vlong_vr(const vlong_vr* n, const vlong_vr* d, vlong_vr* q, vlong_vr* r);
// As VARN_div_vlong_vr with a 32-bit divisor (unsigned) and a 32-bit remainder.
TESS_EXPORT int VARN_div_vlong_long_vr(const vlong_vr* n, int d, vlong_vr* q, ulong_vr* r);
// dst = src shifted up one limb; -1 when the limb shifted out was not 0.
TESS_EXPORT int VARN_shift_word_left(const vlong_vr* src, vlong_vr* dst);
// dst = src shifted down one limb; 0.
TESS_EXPORT int VARN_shift_word_right(const vlong_vr* src, vlong_vr* dst);
// dst = src shifted up one bit; -1 when the bit shifted out was 1.
TESS_EXPORT int VARN_shift_left(const vlong_vr* src, vlong_vr* dst);
// dst = src shifted down one bit (logical); 0.
TESS_EXPORT int VARN_shift_right(const vlong_vr* src, vlong_vr* dst);
// out = the low word when the high word is 0; else -1 and out untouched.
TESS_EXPORT int VARN_vlong_to_long_vr(const vlong_vr* v, ulong_vr* out);
// out = high x 2^32 + low in double precision.
TESS_EXPORT void VARN_vlong_to_double_vr(const vlong_vr* v, double* out);
// "0x" and the limbs from the top as "%04x" groups: leading zero groups dropped ("0x0" for 0)
// unless full is not 0. buf holds 19 bytes.
TESS_EXPORT void VARN_print_vlong_vr(char* buf, const vlong_vr* v, short full);
// The unsigned decimal text of v into buf (21 bytes); returns its length.
TESS_EXPORT int VARN_print_dec_vlong_vr(char* buf, const vlong_vr* v);
// v = the value of the leading decimal digits of text (0 for null); -1 on overflow, v then holding
// the value reached before the digit that overflowed.
TESS_EXPORT int VARN_string_to_vlong_vr(vlong_vr* v, const char* text);
}
