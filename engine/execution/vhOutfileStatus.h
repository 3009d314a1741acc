// The output-file status: lets an output record procedure build records straight in the buffer
// regions that a target's object I/O hands out (output mode 3), instead of in the engine's own
// output buffer. A status record holds the one region that is outstanding at a time.
#pragma once

#include <cstdint>

#include "engine/api/VarnholtObjectIO.h"

struct OutputEntry;

// 88 bytes from the invocation's general memory: the region in the first four words.
struct OutfileStatus {
  BufferRegion region;
  int64_t holdsRegion;  // 1 when the object I/O handed the region out (it must be committed)
  int64_t reserved[6];
};

// The object I/O of an output; null when it writes through the engine's own files.
VarnholtObjectIO* vhoutfilestatus_io(const OutputEntry* output);
// Asks the output's object I/O for a region; when it gives none, lets it report the full buffer
// and keeps an empty region. Stores a new status record into *status.
void vhoutfilestatus_get(OutputEntry* output, OutfileStatus** status);
// Hands the held region back (did-not-fit flag set when mode is 1) and frees the record.
void vhoutfilestatus_commit(OutputEntry* output, OutfileStatus** status, int mode);
// Commits the current region as full and gets the next one; *status is null afterwards when no
// region was given. Returns 1 when a new region is held.
int vhoutfilestatus_next(OutputEntry* output, OutfileStatus** status);
// Whether a new region may be requested (*answer) and the buffer still takes output (*usable);
// a full buffer is reported by the object I/O.
void vhoutfilestatus_can_use_buffer(OutputEntry* output, int* answer, int* usable);
// True when the output has an object I/O that takes bytes, record sets or record-set objects
// (modes 2 and 4) rather than regions.
bool vhoutfilestatus_is_direct(const OutputEntry* output);
