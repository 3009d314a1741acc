// The phase-1 average extension: the partial sums and counts of a summary's averages, carried
// behind a record that phase 1 summarised so that a later fold of the record adds them to its
// group instead of the record's field values. For each average field, in the summary's order, in
// host byte order: a 64-bit count (0: no value yet), and when it is not 0, for a field whose
// accumulated value varies in length its 16-bit length, then the value bytes (the accumulator's
// fixed length otherwise). A summary whose first and last values are chosen by input sequence
// (countersCarried) writes in front of each first or last field's place in that order the
// sequence of the record its value came from (a double, 8 bytes).
#pragma once

#include <cstdint>

struct SummaryControl;

// Bytes the extension takes at most: 8 per average field, 2 more when its value varies in
// length, and the value's longest length (its accumulator's, or the field's extensionRoom when
// set: whoever writes the extension keeps the values within it); 8 per first or last field chosen
// by sequence. A summary with neither is internal error "VHAVGEXT" 1.
int32_t vhavgext_length(const SummaryControl* summary);

// Writes the extension of the open group's averages into buffer (vhavgext_length bytes at
// least) and clears each average's count; answers the bytes written.
int32_t vhavgext_write(unsigned char* buffer, SummaryControl* summary);

// Loads each average field's carried count, presence (count not 0), value and length from an
// extension into its new-value role, so that the fold adds them as one record's contribution.
// An extension shorter than its fields say is internal error "VHAVGEXT" 2.
void vhavgext_read(SummaryControl* summary, const unsigned char* extension, int32_t length);
