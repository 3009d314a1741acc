// Whether two values can meet when one or both of them are datetime values.
#pragma once

#include <cstdint>

struct DateMaskElement;

// The date-mask elements of a datetime value's format settings (its date-format node, as the
// field types make it); null when there is no node, no mask or no complete mask.
const DateMaskElement* vh_datetime_format_elements(const void* format);

// The format settings (a new date-format node in the permanent area) of a datetime value's date
// component: the format's mask restricted to the component's parts (1 day, 4 month, 8 year, 48
// hour, 64 minute, 128 second, 15 the date, 240 the time), with the literals between kept parts.
// Null when the format has no complete mask or none of the component's parts.
void* vh_date_component_format(const void* format, int32_t component);

// The attributes are the values' format settings (date-format nodes for datetime values).
// Both datetime: both masks present and combinable (they share a date/time part). Datetime with
// null, either way: yes. Datetime on one side only: when that side's mask is present and has
// exactly one date part. Neither datetime: yes. 1 allowed, 0 refused.
int vh_datetime_conversion_ok(int32_t firstCode, const void* firstAttributes, int32_t secondCode,
                              const void* secondAttributes);
