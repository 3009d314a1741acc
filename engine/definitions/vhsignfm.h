// Embedded signs of the zoned decimal codes.
//
// Sign form 1 (codes 3 and 5): positive digit d written as "{ABCDEFGHI"[d], negative as
// "}JKLMNOPQR"[d]; read also as plain digits '0'-'9' (positive), '?' and '[' (+0), '!', ':' and
// ']' (-0). Sign form 2 (codes 7 and 18): positive digits stay '0'-'9', negative digit d is
// "pqrstuvwxy"[d].
#pragma once

#include <cstdint>

// 1 when the sign byte decodes (out sign '+' or '-', out digit '0'-'9') and every one of the
// count other bytes is a digit '0'-'9'; else 0.
int vh_decode_sign_form1(unsigned char signByte, const unsigned char* digits, int32_t count,
                         char* sign, char* digit);
int vh_decode_sign_form2(unsigned char signByte, const unsigned char* digits, int32_t count,
                         char* sign, char* digit);

// Writes the byte that carries the sign (' ' or '+' positive, '-' negative) and the digit; 1, or
// 0 when the sign character is none of those.
int vh_encode_sign_form1(char sign, char digit, unsigned char* out);
int vh_encode_sign_form2(char sign, char digit, unsigned char* out);
