// Setters of a key: what it refers to, its direction and its date/time period.
#pragma once

struct KeyDefinition;

// Clears the key; it refers to its field by name (reference kind 2) until a field is given.
void vh_key_init(KeyDefinition* key);

// The key refers to this field definition (reference kind 1).
void vh_key_set_field(KeyDefinition* key, void* field);

// The key refers to a field by this name, resolved with the task's fields (reference kind 2).
void vh_key_set_value(KeyDefinition* key, void* name);

// Stores the order (1 ascending, 2 descending); any other code gives message 992 at severity 32.
void vhkey_set_order(KeyDefinition* key, int order);

// Stores the date part (1 year, 2 month, 3 day, 4 hour, 5 minute, 6 second).
void vhkey_set_date_part(KeyDefinition* key, int datePart);
