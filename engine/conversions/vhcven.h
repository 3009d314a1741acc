// Edited numeric conversions: from edited numeric (code 16) to the numeric codes, the re-edit of
// one edited numeric into another, datetime values as numbers, and the text length a value of
// any code needs.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

struct LocaleConventions;

int vhcenen(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            ConversionStatus* status);
// Edited numeric to floating point of length 4 or 8; the status's position receives the number
// of fraction digits read. Another target length is internal error "VHCENFL" 1.
int vhcenfl(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            ConversionStatus* status);
int vh_convert_en_to_separate_sign(const void* source, int32_t sourceLength, void* target,
                                   int32_t targetLength, ConversionStatus* status);
int vh_convert_en_to_unsigned_decimal(const void* source, int32_t sourceLength, void* target,
                                      int32_t targetLength, ConversionStatus* status);
int vh_convert_en_to_signed_integer(const void* source, int32_t sourceLength, void* target,
                                    int32_t targetLength, ConversionStatus* status);
int vh_convert_en_to_unsigned_integer(const void* source, int32_t sourceLength, void* target,
                                      int32_t targetLength, ConversionStatus* status);
int vh_convert_en_to_scientific(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, ConversionStatus* status);
// Edited numeric to codes 3, 4, 5, 6, 7 and 18 through the leading separate sign form.
int vh_convert_en_via_separate_sign(int32_t targetCode, const void* source, int32_t sourceLength,
                                    void* target, int32_t targetLength, ConversionStatus* status);
// Datetime to codes 1-11, 16 and 18: the digits of the first present component.
int vh_convert_datetime_to_number(int32_t targetCode, const void* source, int32_t sourceLength,
                                  void* target, int32_t targetLength, ConversionStatus* status);
// The numeric text of a datetime value (numeric text routine of code 15).
int vh_datetime_digits(const void* source, int32_t sourceLength, char* work, int32_t* scale,
                       char** text, int32_t* textLength, ConversionStatus* status);

// The characters needed to write a value of the code and length as text. Internal errors:
// "VHENLEN" 1 (codes 8, 9 of length 0 or above 8), "VHENLEN" 2 (codes 0, 12-14, 19, 21 and codes
// above 22), "VHFLENLN" 1 (code 10 of a length other than 4), "VHAFENLN" 1 (code 17).
int32_t vhenlen(int32_t code, int32_t length);
// The stop of a single-precision float (code 10) whose length is not 4: internal error
// "VHFLENLN" 1.
[[noreturn]] void vhflenln();
// Integer digits, grouping separators every three of them, sign, and the point with the fraction.
int32_t vh_edited_length(int32_t integerDigits, int32_t fractionDigits);

// Formats a text of sign and digits (the locale's decimal point before the fraction) as an
// edited numeric of integerDigits integer and fractionDigits fraction digits, grouped when asked,
// right-aligned after blanks with the sign next to the first digit. Fraction digits beyond the
// count are rounded half up; integer digits beyond it are lost with 561 (raised per the current
// evaluation state). A target shorter than the field gets the field re-edited into it. Negative
// counts are internal error "VHCONSEN" 1.
int vhconsen(const char* text, int32_t textLength, char* target, int32_t targetLength,
             int32_t integerDigits, int32_t fractionDigits, int grouping);

// Formats an exact decimal value into an edited numeric of integerDigits integer digits (-1: the
// value's own, at least 1) and fractionDigits fraction digits (-1: the value's own), rounded half
// up, right-aligned after blanks; the point, or a '-' sign, is written twice when it equals the
// delimiter of the output. Returns 1 when anything did not fit, else 0. Internal errors
// "VHEXTOEN" 1-5 for a missing value, a value shorter than 3 bytes, a missing target and negative
// counts.
int vhextoen(const void* value, int32_t valueLength, char* target, int32_t targetLength,
             int32_t integerDigits, int32_t fractionDigits, const LocaleConventions* conventions,
             char delimiter);
