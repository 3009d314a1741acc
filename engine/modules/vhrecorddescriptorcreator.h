// Record descriptors of file sources: the description of a source's records in its encoding,
// made on first use.
#pragma once

struct InputEntry;

// The record descriptor of the file source at that position in the source list. A "UTF-8"
// source needs none: its records are cut as bytes, as an "ASCII" one.
// Sources in UTF-16 or UTF-32 need descriptors of wide characters, not built yet: message 1402.
void* vhrecorddescriptorcreator_for_file(InputEntry* entry, int position, int flags);
