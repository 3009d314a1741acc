// The names of the parts of a date/time value, as messages about date functions and date edits
// show them.
#pragma once

#include <cstdint>

// Copies the name of the date/time part kind (2 day, 3 day of week, 4 month, 5 year, 6 hour,
// 7 meridiem, 8 minute, 9 second, 10 embedded text, 11 extraneous date/time; any other kind
// "date/time") from the resource texts into buffer (at least 513 bytes, NUL-terminated);
// *length receives its characters.
void valuekind_get_text(int32_t kind, char* buffer, int32_t* length);
