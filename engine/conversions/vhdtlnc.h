// Text lengths of date/time values written with a date mask.
#pragma once

#include <cstdint>

struct DateMaskElement;

// The shortest text of a date/time value under the mask; *exact is 0 when texts under the mask
// may be longer (names, unpadded numbers), else 1. A missing list or flag is an internal error.
std::int32_t vhdtlnc(const DateMaskElement* elements, std::int32_t* exact);

// The same length without the flag.
std::int32_t vhdtlnc_text_length(const DateMaskElement* elements);

// The longest text of a date/time value under the mask, with the locale's month and day names:
// the room a field at a fixed place needs when no length is written for it (a shorter value is
// followed by blanks there). A missing list is an internal error.
std::int32_t vhdtlnc_longest_text_length(const DateMaskElement* elements);
