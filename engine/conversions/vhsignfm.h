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

// Reduces a numeric text before it is edited: leading blanks skipped, a '+' or '-' kept, then
// the digits (other characters dropped) up to the locale's decimal point, from which the rest
// is copied unchanged. An empty text, or one with nothing kept, gives "0"; a text that is no
// number gives "0" and raises 83. out has room for length + 1 bytes; returns its length.
int32_t vh_numeric_text_reduce(const char* text, int32_t length, char* out);

struct DecimalTranslationRecord;

// Re-encodes an embedded sign byte from the record's input form to its output form for the
// target code (sign form 2 for codes 7 and 18 when the output mode is 2, else form 1). An
// unreadable sign with a digit becomes '+' (an error only for a strict record); a byte without a
// digit is copied. Returns 1 when the byte was invalid, else 0. An input mode other than 1 or 2
// is internal error "vhmvesgn" 1.
int vhmvesgn(unsigned char source, unsigned char* target, int32_t code,
             const DecimalTranslationRecord* record);

// Translates count digit bytes through the record's tables (a digit from the low half-byte when
// the record allows); 1 when a byte was invalid (copied), else 0.
int vh_translate_digits(const unsigned char* source, int32_t count, unsigned char* target,
                        const DecimalTranslationRecord* record);
