// The single date part of a date mask.
#pragma once

#include <cstdint>

struct DateMaskElement;

// The part bits of the mask's only date/time element (an hour next to its AM/PM marker counts
// as one element; the AM/PM marker alone does not count), or 0 when the mask has more or fewer
// elements. A null list is an internal error.
int32_t vhiseldt(const DateMaskElement* elements);
