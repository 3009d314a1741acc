// Whether two values can meet when one or both of them are datetime values.
#pragma once

#include <cstdint>

struct DateMaskElement;

// The date-mask elements of a datetime value's format settings (its date-format node, as the
// field types make it); null when there is no node, no mask or no complete mask.
const DateMaskElement* vh_datetime_format_elements(const void* format);

// The attributes are the values' format settings (date-format nodes for datetime values).
// Both datetime: both masks present and combinable (they share a date/time part). Datetime with
// null, either way: yes. Datetime on one side only: when that side's mask is present and has
// exactly one date part. Neither datetime: yes. 1 allowed, 0 refused.
int vh_check_datetime_pair(int32_t firstCode, const void* firstAttributes, int32_t secondCode,
                           const void* secondAttributes);
