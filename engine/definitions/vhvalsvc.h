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
