// File encodings and byte-order marks: every file source and target gets one settled character
// encoding before the run, from the task, from a byte-order mark found at the start of a source,
// or the default; the sources must agree; a target asked to carry a byte-order mark gets the
// bytes of its encoding's mark.
#pragma once

#include <cstdint>

struct InputEntry;
struct OutputEntry;
struct TaskDefinition;

// A target's encoding code besides the encoding ids: take the source's encoding, or the default.
constexpr int32_t kTargetEncodingFromSource = 1000;
constexpr int32_t kTargetEncodingDefault = 1001;

// The encoding a byte-order mark at the start of n bytes gives; 9 when there is none.
int vhfileencodingspec_detect_bom(const unsigned char* bytes, int n);
// The byte-order mark of an encoding (none for ids without a fixed byte order).
const unsigned char* vhfileencodingspec_bom_bytes(int encoding);
int vhfileencodingspec_bom_length(int encoding);
// 1 when data in encoding a may be read as encoding b.
int vhfileencodingspec_are_compatible(int a, int b);
// "UTF-16" and "UTF-32" against another encoding: little-endian only when the other is; any
// other encoding is returned unchanged.
int vhfileencodingspec_settle_byte_order(int encoding, int other);

// Settles the encoding of one source (reading its first bytes when it asks for a byte-order
// mark); reports through numbered messages.
void vhfileencoding_resolve_input(InputEntry* entry, int metadataOnly);
// Checks that the settled encodings of the task's file sources agree.
void vhfileencodingspec_check_sources(TaskDefinition* task);
// Settles the encoding of one target and the byte-order mark it is written with.
void vhfileencoding_resolve_output(TaskDefinition* task, OutputEntry* entry);
