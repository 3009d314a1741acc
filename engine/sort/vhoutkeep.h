// Whether the file outputs of a run keep output-file status records: an output whose object
// I/O hands out buffer regions holds one region at a time in such a record, so its records must
// be built one after the other by the thread that holds the region.
#pragma once

struct RunOutputSet;

// Non-zero when a file output of the set keeps a status record (its object I/O works in
// regions); 0 without outputs.
int vh_outputs_keep_status(const RunOutputSet* outputs);
