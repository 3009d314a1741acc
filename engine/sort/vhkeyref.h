// A memory load's private key comparison context, brought up to date from the invocation's
// before the load is sorted: the numeric-text option may have retuned key parts since the load's
// context was made, and Unicode comparators cannot be shared between threads.
#pragma once

struct KeyCompareContext;
struct KeyPart;

// Copies the invocation's context words, key list header and parts into the load's context
// under the invocation's key table mutex. Each part keeps the load's own work area; the work
// areas of numeric-text parts take the invocation's contents, those of Unicode parts a clone of
// its comparator (the load's previous clone is released).
void vh_refresh_key_context(KeyCompareContext* load);

// Gives a record set's copy of the run's context (its parts just copied from from's) a group
// compare of its own where the run's record groups compare parts that keep a work area (numeric
// text, Unicode): made on the first call, with a work area per such part (a numeric-text area
// with the run's contents, a clone of the Unicode comparator), and pointed at by the copy's
// group part from then on. Every thread that sorts through the copy compares the groups' parts
// in its own areas. Nothing for other contexts.
void vh_key_context_own_groups(KeyCompareContext* copy, const KeyCompareContext* from);

// Gives a copy of one of the run's parts (numeric text, Unicode) a work area of its own (the
// run's contents, a clone of its comparator), so that a thread may compare through it beside the
// run's; nothing for other parts.
void vh_key_part_own_area(KeyPart* part);
