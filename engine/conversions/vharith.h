// Arithmetic on field values: addition, multiplication by a count and division by a count of
// values that stay in their field representation, as summaries, averages, repeated records and
// report totals need.
//
// Every routine returns 42 or the message that describes its failure (72 integer overflow, 73
// decimal overflow, 74 floating-point overflow, 83 invalid operand) and raises that message
// resumably first when its status record asks (without one, when the current evaluation state
// asks). Inner steps run under a private status so that only the outermost routine raises.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// An add routine: target = target + source, both of one code and length; the source is left as
// it was. On failure the target holds what the routine's comment says.
using AddRoutine = int (*)(void* target, const void* source, int32_t length,
                           ConversionStatus* status);

// The add routine of a code and length; null for codes 0 and 12-15. Code 10 of a length other
// than 4, 8 or 16 is internal error "VHADFIX" 1, code 17 of a length other than 4 or 8 "VHADFIX" 4.
AddRoutine vhadfix(int32_t code, int32_t length);

// Binary integers of 1 to 8 bytes: 72 when the sum does not fit, the target unchanged. Another
// length is internal error "VHADDSI" 1 or "VHADDUI" 1.
int vhaddsi(void* target, const void* source, int32_t length, ConversionStatus* status);
int vhaddui(void* target, const void* source, int32_t length, ConversionStatus* status);
// Native single and double precision: 74 when the sum leaves the range (or is not finite), the
// target unchanged.
int vh_add_float(void* target, const void* source, int32_t length, ConversionStatus* status);
int vh_add_double(void* target, const void* source, int32_t length, ConversionStatus* status);
// Unsigned decimal: 83 for a non-digit, 73 for a carry out of the left; the target all '0' then.
int vh_add_unsigned_decimal(void* target, const void* source, int32_t length,
                            ConversionStatus* status);
// Leading separate sign: 83 for an invalid operand, 73 for a carry out; the target "+" and zeros
// then. A blank sign counts as '+'; a minus zero is made plus.
int vh_add_separate_sign(void* target, const void* source, int32_t length,
                         ConversionStatus* status);
// The same without the validity check and the blank-sign rule; fails only with 73.
int vh_add_separate_sign_unchecked(void* target, const void* source, int32_t length,
                                   ConversionStatus* status);
// Codes 3, 4, 5, 7 and 18 through the leading separate sign form; on failure the target holds the
// zero of its code.
int vh_add_leading_embedded(void* target, const void* source, int32_t length,
                            ConversionStatus* status);
int vh_add_trailing_separate(void* target, const void* source, int32_t length,
                             ConversionStatus* status);
int vh_add_trailing_embedded(void* target, const void* source, int32_t length,
                             ConversionStatus* status);
int vh_add_trailing_embedded2(void* target, const void* source, int32_t length,
                              ConversionStatus* status);
int vh_add_leading_embedded2(void* target, const void* source, int32_t length,
                             ConversionStatus* status);
// Packed decimal: 83 for an invalid half-byte, 73 for a carry out; the target zero with sign C
// then. A zero result has sign C.
int vh_add_packed(void* target, const void* source, int32_t length, ConversionStatus* status);
// The floating-point forms without arithmetic: internal error <name> 1.
int vhaddgf(void* target, const void* source, int32_t length, ConversionStatus* status);
int vhaddhf(void* target, const void* source, int32_t length, ConversionStatus* status);
int vhaddsf(void* target, const void* source, int32_t length, ConversionStatus* status);
int vhaddtf(void* target, const void* source, int32_t length, ConversionStatus* status);

// XEN: the engine's exact decimal form. Adds two XEN values (sign byte 1 plus or zero, 0 minus;
// 16-bit big-endian integer digit count; digits) into result of at most capacity bytes and stores its length; 73 when it
// does not fit (raised per the current evaluation state). Internal errors "VHADDXEN" 1-4 for a
// missing operand or result or a capacity of 2 or less.
int vhaddxen(const void* a, int32_t aLength, const void* b, int32_t bLength, void* result,
             int32_t capacity, int32_t* resultLength);

// Multiplications by a 4-byte unsigned count: (multiplicand, its length, multiplier, its length,
// product, product length in/out, status). Another multiplier length stops the process.
// Signed integer of 1 to 8 bytes; the product has the multiplicand's length; 72 when it does not
// fit (the product then undefined).
int vh_multiply_signed(const void* multiplicand, int32_t length, const void* multiplier,
                       int32_t multiplierLength, void* product, int32_t* productLength,
                       ConversionStatus* status);
// Double; 74 (product unchanged) when the product is not finite; the product length becomes 8.
int vh_multiply_double(const void* multiplicand, int32_t length, const void* multiplier,
                       int32_t multiplierLength, void* product, int32_t* productLength,
                       ConversionStatus* status);
// Digit strings: the product right-aligned in the product length, 73 when it does not fit.
int vh_multiply_digits(const void* multiplicand, int32_t length, const void* multiplier,
                       int32_t multiplierLength, void* product, int32_t* productLength,
                       ConversionStatus* status);
// A sign byte and digits: the digits multiplied, the sign copied.
int vh_multiply_separate_sign(const void* multiplicand, int32_t length, const void* multiplier,
                              int32_t multiplierLength, void* product, int32_t* productLength,
                              ConversionStatus* status);
// Exact decimal values: the product keeps the multiplicand's fraction digits; its length is
// stored back; 73 when it does not fit the capacity passed in *productLength.
int vh_multiply_xen(const void* multiplicand, int32_t length, const void* multiplier,
                    int32_t multiplierLength, void* product, int32_t* productLength,
                    ConversionStatus* status);

// Divisions by an unsigned count of 1 to 8 bytes: (dividend, its length, divisor, its length,
// truncated quotient, its length, rounded quotient, its length). Either quotient may be null;
// the rounded one is moved one step away from zero when twice the remainder reaches the divisor.
// Failures are raised per the current evaluation state.
// Signed integer (1-8 bytes): a zero divisor or a quotient that does not fit zeroes both and
// gives 72. Another dividend length is internal error "VHDVSIUI" 1.
int vhdvsiui(const void* dividend, int32_t length, const void* divisor, int32_t divisorLength,
             void* truncated, int32_t* truncatedLength, void* rounded, int32_t* roundedLength);
// Unsigned integer, the same with "VHDVUIUI" 1.
int vhdvuiui(const void* dividend, int32_t length, const void* divisor, int32_t divisorLength,
             void* truncated, int32_t* truncatedLength, void* rounded, int32_t* roundedLength);
// Digit strings: a zero divisor or a quotient too long fills both with '0' and gives 73.
int vh_divide_digits(const void* dividend, int32_t length, const void* divisor,
                     int32_t divisorLength, void* truncated, int32_t* truncatedLength,
                     void* rounded, int32_t* roundedLength);
// A sign byte and digits: each quotient gets the dividend's sign ("+" and zeros after 73).
int vh_divide_separate_sign(const void* dividend, int32_t length, const void* divisor,
                            int32_t divisorLength, void* truncated, int32_t* truncatedLength,
                            void* rounded, int32_t* roundedLength);
// Exact decimal values: the quotients keep the dividend's fraction digits; their lengths (in:
// capacity) are stored back.
int vh_divide_xen(const void* dividend, int32_t length, const void* divisor,
                  int32_t divisorLength, void* truncated, int32_t* truncatedLength, void* rounded,
                  int32_t* roundedLength);
// Doubles: one quotient stored into each output given; a zero divisor gives 0.0 and 74.
int vh_divide_double(const void* dividend, int32_t length, const void* divisor,
                     int32_t divisorLength, void* truncated, int32_t* truncatedLength,
                     void* rounded, int32_t* roundedLength);
