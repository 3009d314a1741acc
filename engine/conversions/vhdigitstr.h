// Digit strings and edited-numeric texts as Round and Truncate shorten them.
//
// A digit string is byte 0 the sign (0 for a negative number, otherwise not negative), bytes 1-2
// the number of integer digits as a big-endian 16-bit count, then the integer and the fraction
// digits as ASCII characters; its length counts the three header bytes. Every routine works in
// the caller's buffers and allocates nothing.
#pragma once

#include <cstdint>

struct LocaleConventions;

// Writes the digit string as edited-numeric text: "-" for a negative number, the integer digits
// ("0" when there are none), and with fraction digits the locale's decimal separator and the
// fraction digits; a NUL follows. A digit string without digits gives "0". Returns the length;
// out must hold length + 2 bytes plus the separator.
int32_t vh_format_digit_string(const unsigned char* digits, int32_t length, char* out,
                               const LocaleConventions* conventions);

// Rounds off the last k digits of the digit string in place: when the first removed digit is 5
// or more the kept digits go up by one with carry, and a carry out of the first digit puts a "1"
// in front (one more integer digit; the buffer must hold one byte more). Returns the new length.
int32_t vh_round_digit_string(unsigned char* digits, int32_t length, int32_t k);

// Writes value as edited-numeric text with n decimals (n may be negative: to a multiple of ten
// to the power -n), the last kept digit rounded half up in magnitude from the exact decimal
// value; a NUL follows. Returns the length, 0 when the text does not fit capacity.
int32_t vh_double_to_edited_numeric(int32_t n, char* out, int32_t capacity,
                                    const char* separator, int32_t separatorLength,
                                    double value);

// Cuts an edited-numeric text to p decimals in place (separatorAt is the offset of its decimal
// separator, -1 without one): p <= 0 turns the last -p integer digits to "0" and drops the
// separator and fraction, or gives "0" when -p is not below the number of integer digits;
// 0 < p < the fraction digits cuts the fraction after p digits and removes trailing zeros (and
// the separator when none remains). Returns the new length.
int32_t vh_cut_edited_numeric(char* text, int32_t length, int32_t separatorAt, int32_t p,
                              int32_t separatorLength);
