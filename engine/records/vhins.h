// The base fields every input entry has, whatever its source: their defaults, a copy from a
// template entry and the clearing of the layouts bound to it.
#pragma once

struct InputEntry;

// Sets the base defaults: the default one-blank separator, the entry as its own group anchor
// with a group of one; every other base word 0. The source kind and part are left as they are.
void vhins_init(InputEntry* entry);

// Copies the base fields of a template: layout references, the separator (the entry gets its
// own copy, so editing one entry's separator leaves the other's alone), the settings and the
// nine run flags. An entry that is not its own group anchor is an internal error.
void vhins_copy(InputEntry* entry, const InputEntry* model);

// Clears the layout bound to the entry and its written-record number.
void vhins_clear(InputEntry* entry);
