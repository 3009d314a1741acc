// Record descriptors of file sources: the description of a source's records in its encoding,
// made on first use.
#pragma once

struct InputEntry;

// The record descriptor of the file source at that position in the source list, or null when
// the source needs none. So far every file source answers null: its records are cut by the
// input procedures in its encoding (whole characters of UTF-16 and UTF-32 files) and its record
// lengths are the file definition's, which is all a descriptor would tell the run.
void* vhrecorddescriptorcreator_for_file(InputEntry* entry, int position, int flags);
