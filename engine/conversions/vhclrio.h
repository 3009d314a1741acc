// Sort-core services that live among the conversion modules: the drain of a buffer set's writes
// in flight, the memory estimate of the merge, copy, join and sort plans, and the joining of a
// load's key-building partitions after parallel key building.
#pragma once

#include <cstdint>

struct MergeBufferSet;
struct RecordStorageArea;
struct SortworkDirectorySet;
struct SortworkString;

// Where sortwork writes of a buffer set are booked.
struct SortworkWriteContext {
  SortworkDirectorySet* directories;
  SortworkString* string;
};

// The completed write of a buffer of the set: waits (serving the master's requests) until a
// write in flight of an entry at or after index from has completed, and answers that entry's
// index. -1 when no entry from there on has a write in flight.
int32_t vh_wait_request_done(const MergeBufferSet* owner, int32_t from);

// Returns when no buffer of the set has a write in flight, booking each write as it completes:
// a sortwork write through vhsw_check_write (rewritten elsewhere when a device filled up), an
// engine-file write through its write check.
void vhclrio(MergeBufferSet* set, SortworkWriteContext* context);

// The memory estimate: the sum of the terms T1-T11 over the twenty arguments (a18 and a20 64-bit,
// the others 32-bit; divisions are integer divisions).
double vh_estimate_memory(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                          int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11,
                          int32_t a12, int32_t a13, int32_t a14, int32_t a15, int32_t a16,
                          int32_t a17, int64_t a18, int32_t a19, int64_t a20);

// After the last partition of an area built its keys: the partitions' entries follow the first
// one's at the area's table cursor, the counts, record bytes, shortest record and null-key flag
// are the partitions' together, and the record cursor follows the records.
void vh_join_partitions(RecordStorageArea* area);
