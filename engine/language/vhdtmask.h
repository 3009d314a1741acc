// Parsing a date mask given as a separate text (a user date format, a standard format).
#pragma once

#include <cstdint>

struct DateMaskElement;

// The target of a date-mask parse.
struct DateMaskRecord {
  int32_t maskType;           // -1 before the parse; left to the callers
  DateMaskElement* elements;  // null until the mask has parsed
};

// Parses the text into the record's element list. A length of 0 or less raises 1059. Faults of
// the mask are reported at severity 32 (231, 235, 662, 1870, 1877, 50); returns 1 when the mask
// parsed without a fault, 0 otherwise.
int vhparse_date_mask_text(DateMaskRecord* record, const char* text, int32_t length);
