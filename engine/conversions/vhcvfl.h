// Floating-point conversions: the native single (code 10, 4 bytes) and double (code 11) forms,
// their order-preserving key form, and the routines of the floating-point forms the engine does
// not compute with (code 10 of length 8 or 16, code 17), each of which stops the process with an
// internal error naming itself.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

// Key form: the bytes most significant first; a negative value inverted, a non-negative one
// with its top bit set; minus zero is written as plus zero.
int vh_float_to_key(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                    ConversionStatus* status);
int vh_key_to_float(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                    ConversionStatus* status);
int vh_key_to_signed_integer(const void* source, int32_t sourceLength, void* target,
                             int32_t targetLength, ConversionStatus* status);
// Double to single: 74 above the single range (largest single written), 82 below it (0.0).
int vh_double_to_float(const void* source, int32_t sourceLength, void* target,
                       int32_t targetLength, ConversionStatus* status);
// Single to double, exact.
int vh_float_to_double(const void* source, int32_t sourceLength, void* target,
                       int32_t targetLength, ConversionStatus* status);
// The shared formatter: the value (4 or 8 bytes) as '-', integer digits, the locale's point and
// at most *fractionDigits fraction digits (capped at 43 or 322, lowered to the status's digit
// limit) within 6 or 15 significant digits, rounded half up, trailing zeros removed. The text is
// placed in work (400 bytes) and *fractionDigits receives the count written. A non-finite value
// is written as 0 with 2720. Another length is internal error "VHCFLVEN" 1.
int vhcflven(const void* source, int32_t sourceLength, char* work, int32_t* fractionDigits,
             char** text, int32_t* textLength, ConversionStatus* status);
// Floating point to edited numeric: the formatter's text right-aligned after blanks; a target
// too short for it gets the text fitted as the re-edit fits it (561).
int vhcflen(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            ConversionStatus* status);
// Floating point to leading separate sign: printed with "%+0*.0f" (the C library's rounding);
// 73 when the text is longer than the target, 2720 (and 0) for a non-finite value.
int vhcflls(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            ConversionStatus* status);
// Floating point to scientific notation, right-aligned; a text that does not fit is shortened
// and gives 2709.
int vhcfsn(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
           ConversionStatus* status);
// Floating point to codes 1, 3, 4, 5, 6, 7, 8, 9 and 18 through an integer text.
int vh_convert_float_via_en(int32_t targetCode, const void* source, int32_t sourceLength,
                            void* target, int32_t targetLength, ConversionStatus* status);
// The numeric text of a floating-point value (numeric text routine of codes 10 and 11).
int vh_float_numeric_text(const void* source, int32_t sourceLength, char* work, int32_t* scale,
                          char** text, int32_t* textLength, ConversionStatus* status);

// A non-negative double as an unsigned 64-bit value in two words: a negative value gives 0 and
// 1024, a value of 2^64 or more all ones and 72, raised per the current evaluation state.
int vh_double_to_uint64(double value, uint32_t* low, uint32_t* high);

// Routines of the floating-point forms without arithmetic: each is internal error <name> 1.
int vhcashf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhchfas(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcdfgf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcdfhf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcgfdf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcgfhf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcgfff(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhchfdf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhchfgf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhchfff(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcffgf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcffhf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcdfsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcdftf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcgfsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcgftf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhchfsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcffsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcfftf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcsbsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcsbtf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcubsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcubtf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcsfdf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcsfgf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcsfhf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcsfff(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhctfdf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhctfgf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhctfhf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhctfff(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhctfsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcafen(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhchftf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcsftf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcswsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcswtf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcslsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcsltf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcuwsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcuwtf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhculsf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
int vhcultf(const void* source, int32_t sourceLength, void* target, int32_t targetLength, ConversionStatus* status);
