// Setters of a key's direction and date/time period.
#pragma once

struct KeyDefinition;

// Stores the order (1 ascending, 2 descending); any other code gives message 992 at severity 32.
void vhkey_set_order(KeyDefinition* key, int order);

// Stores the date part (1 year, 2 month, 3 day, 4 hour, 5 minute, 6 second).
void vhkey_set_date_part(KeyDefinition* key, int datePart);
