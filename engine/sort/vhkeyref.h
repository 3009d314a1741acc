// A memory load's private key comparison context, brought up to date from the invocation's
// before the load is sorted: the numeric-text option may have retuned key parts since the load's
// context was made, and Unicode comparators cannot be shared between threads.
#pragma once

struct KeyCompareContext;

// Copies the invocation's context words, key list header and parts into the load's context
// under the invocation's key table mutex. Each part keeps the load's own work area; the work
// areas of numeric-text parts take the invocation's contents, those of Unicode parts a clone of
// its comparator (the load's previous clone is released).
void vh_refresh_key_context(KeyCompareContext* load);
