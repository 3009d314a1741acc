// Record-length ranges of the task's sources: of one source, and the range that covers every
// record of a run of sources (first to last entry, both included).
#pragma once

#include <cstdint>

struct InputEntry;

// The longest and shortest record of one source: its given lengths, for a plain file set by its
// record format (fixed formats 1, 7 and 15 have one length; formats 9 and 11 count no 4-byte
// length word as data).
void infile_get_record_length_range(const InputEntry* entry, int32_t* maximum, int32_t* minimum);

// The range that covers every record of every source from first to last: the largest maximum
// and the smallest minimum, each source's range narrowed by its record descriptor when it has
// one. Without sources the maximum is 0 and the minimum the largest int32 value.
void filechain_get_common_record_length_range(const InputEntry* first, const InputEntry* last,
                                              int32_t* maximum, int32_t* minimum);
