// Whether the texts a date mask can produce read the same in another encoding as in the
// locale's, and the broken-down date a mask formats.
#pragma once

#include <cstdint>
#include <ctime>

#include "engine/conversions/vhedate.h"

class UnicodeConverterOfVarnholt;

// 1 when the text converted by the converter has the same bytes as before over its length.
int vh_text_encodes_unchanged(UnicodeConverterOfVarnholt* converter, const char* text,
                              int32_t length);

// 1 when every text the token can produce reads the same after conversion: day names (tokens 2,
// 3) for every day of the week, month names (8, 9) for every month, the AM/PM text (23, 24) for
// the hours 11 and 13, taken from the locale's LC_TIME; other tokens pass.
int vh_mask_element_encodable(UnicodeConverterOfVarnholt* converter, int32_t token);

// 1 when every text of the datetime value's mask has the same bytes in the encoding as in the
// locale encoding (7). A type other than 15, or a value without mask, is an internal error.
int DateTimeMaskEncoding(int32_t dataType, const void* attributes, int32_t encoding);

// Storage for the names of a broken-down date.
struct DateRecordNames {
  char day[64];
  char dayAbbreviation[32];
  char month[64];
  char monthAbbreviation[32];
  char amPm[16];
};

// Breaks a time value down in local time with the locale's names (kept in names).
void vh_make_date_record(time_t when, int64_t nanoseconds, BrokenDownDate* out,
                         DateRecordNames* names);
