// Value, text and descriptor services of the data conversions.
#pragma once

#include <cstdint>

// Formats a text of sign and digits whose last fractionDigits characters are the fraction: the
// fraction is moved right by the locale's decimal point, the point written in the gap (text has
// that room), and the result edited into target with integerDigits integer digits and grouping.
// Returns 42, or 561 when the value does not fit.
int vh_format_scaled_digits(char* text, int32_t length, char* target, int32_t targetLength,
                            int32_t integerDigits, int32_t fractionDigits);

struct DateMaskRecord;

// The engine's default datetime mask: day name, MM/DD/YYYY, HH:MI:SS, the 12-hour clock and the
// dotted AM/PM marker. Made once per process.
const DateMaskRecord* vh_default_datetime_mask();

// Writes a clock-tick count as 15 characters "hhhhhh:mm:ss.hh", the hours right-aligned without
// leading zeros; hours above 999999 are written as "******".
void vh_format_ticks(int64_t ticks, char* target);

struct DateMaskElement;

// A deep copy of a date mask element list (general area; literal texts copied); none for none.
// An element of another kind is internal error "VHDCDMEL" with the kind as case.
DateMaskElement* vhdcdmel(const DateMaskElement* list);
// A part element of the token; a literal element referring to the text (not copied).
DateMaskElement* vh_new_part_element(int32_t token);
DateMaskElement* vh_new_literal_element(const char* text, int32_t length);

// Reads "<byte>b<bit>": the leading digits give the byte number (-1 without), then 'b' or 'B'
// must follow; digits after it give the bit number (-1 when 'b' is last). 1 when the text reads
// so, else 0.
int vh_parse_byte_bit(const char* text, int32_t length, int32_t* byte, int32_t* bit);

// 1 when the two byte strings have the same length and bytes.
int vh_bytes_equal(const void* a, int32_t aLength, const void* b, int32_t bLength);
