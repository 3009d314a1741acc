// The check of one key of a task before a run.
#pragma once

struct FieldResolutionContext;
struct KeyDefinition;
struct ValueAttributes;

// Resolves and checks the key's field: aggregates (665), report controls (667) and page-number,
// record-number and subcube uses (678, 967, 2288) are refused by the reference check; a
// large-object field gives 2699 with the type's name; a date/time period on a field that is not
// a datetime gives 1895; a user-defined value function gives 2330 (all severity 32). A key
// without direction becomes ascending. A found field is stored as the key's field (reference
// kind 1) and resolvedField; a substitute named by the check replaces it. Returns 1 when the key
// is valid, else 0; *result holds the field's attributes.
int vhrckey(FieldResolutionContext* context, KeyDefinition* key, ValueAttributes* result);
