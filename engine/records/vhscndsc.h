// The clone and delete callbacks of a delimited-record descriptor (DelimitedScanInfo): a worker
// that finds fields with its own scans needs its own field scanner (a scan keeps the record's
// separator offsets) and its own per-record field positions; everything else stays shared.
#pragma once

struct DelimitedScanInfo;

// The worker's copy for the current clone set (the copy already made in the set is returned):
// the block, a copy of the field scanner kept by the run's object collector, and a copy of the
// field positions. A descriptor whose scanner cannot be copied (the run keeps no collector) is
// an internal error.
DelimitedScanInfo* vh_clone_scanner_descriptor(DelimitedScanInfo* descriptor);

// Releases a worker's copy: its scanner copy and its field positions, then the block. A master
// descriptor (not a copy in the current set) is left alone.
void vh_delete_scanner_descriptor(DelimitedScanInfo* descriptor);
