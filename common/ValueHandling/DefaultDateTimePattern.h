// The default date-time forms: 15 "0000-01-01", 240 "00:00:00" and 255 "0000-01-01 00:00:00",
// their patterns and the check of a text against them.
//
// Check statuses: 1 valid, 2 day, 4 month, 5 year, 6 hour, 8 minute, 9 second, 10 separator,
// 11 text longer than the form.
#pragma once

#include <cstdint>

class DatePattern;
class ValueFormat;

// A new pattern for the parts and its text length.
DatePattern* makeDefaultDatePattern(std::int32_t parts, std::int32_t* length);
// A new locale character date format of the default pattern for exactly the parts (the caller
// owns it); the type text is "datetime".
void makeDateTimeFormat(std::int32_t parts, ValueFormat** format, const char** typeText);
// Checks a text against form 15, 240 or 255.
void checkDefaultDateTime(const char* text, std::int32_t length, std::int32_t form,
                          std::int32_t* parts, int* status);
void checkDefaultDateTimeStamp(const char* text, std::int32_t length, std::int32_t* parts,
                               int* status);
bool hasDefaultDateTimeForm(const char* text, std::int32_t length, std::int32_t form);
// The first of 255, 15, 240 the text has; 0 for none.
std::int32_t findDefaultDateTimeForm(const char* text, std::int32_t length);
// Whether the parts the text has in a default form are exactly those of the mask.
bool hasExactDateTimeParts(const char* text, std::int32_t length, std::int32_t parts);
