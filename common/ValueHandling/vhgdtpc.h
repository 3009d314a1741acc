// Date and time parts of a date mask.
#pragma once

#include <cstdint>

struct DateMaskElement;

// The part of a date-mask token code: 0, 1, 5 day of month (1); 2, 3 day name (2); 6-10 month
// (4); 11, 12 year (8); 13, 14 hour of the 24-hour clock (48); 15, 16 hour (16); 17, 18 minute
// (64); 19-22 second (128); 23, 24 AM/PM (32). Another code stops with internal error "VHGTDKC".
int32_t vhgtdkc(int32_t tokenCode);

// The set of parts of the mask as bits: the OR of its tokens' parts (a fraction counts 128),
// plus 2 when day of month, month and year are all present. An empty list or a fraction whose
// value is not 128 stops with an internal error.
int32_t vhgdtpc(const DateMaskElement* elements);
