// Whether the locale's date names survive a field's encoding unchanged, so a date mask that
// prints them may be applied to the field's bytes directly. The converter runs from the process
// locale (7) to the field's encoding.
#pragma once

#include <cstdint>

struct DateMaskElement;
class UnicodeConverterOfVarnholt;

bool date_text_converts_unchanged(UnicodeConverterOfVarnholt* converter, const char* text,
                                  int32_t length);
// By the element's token: day names (2, 3), month names (8, 9), AM/PM (23, 24); true otherwise.
bool date_element_names_convert_unchanged(const DateMaskElement* element,
                                          UnicodeConverterOfVarnholt* converter);
bool date_day_names_convert_unchanged(UnicodeConverterOfVarnholt* converter);
bool date_month_names_convert_unchanged(UnicodeConverterOfVarnholt* converter);
bool date_ampm_names_convert_unchanged(UnicodeConverterOfVarnholt* converter);
