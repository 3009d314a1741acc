// Memory loads of phase 1: the record storage area with its key address table, the chain of
// areas a sort fills and empties in turn, and the parts an area is split into for parallel key
// building.
//
// One allocation per area holds, from its start: the record area, the key address table (one
// 8-byte entry per stored record, the address of the record at the layout's prefix distance from
// its first byte) and an extra area that takes whatever the allocation gave beyond the two.
// Records never move: the in-memory sort permutes the table's entries. Areas and partitions are
// made and reset only by the thread that runs phase-1 control; a worker fills or sorts one area
// (or one partition) at a time.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"

struct KatPartition;
struct CountedList;

// The key address table of an area: entries from table start, table capacity of them.
using KeyAddressTable = KeyAddress*;

// Shortest-record value of an area or partition that has seen no record yet.
constexpr int32_t kRsaNoShortestRecord = 2147483647;

// One memory load.
struct RecordStorageArea {
  KeyAddress* tableStart;             // first entry; the table follows the record area
  int32_t tableCapacity;              // entries the table can hold
  KeyAddress* tableCursor;            // next entry to fill, or to write while written out
  int32_t entryCount;                 // entries filled; while written out, entries left to write
  unsigned char* areaStart;           // start of the allocation and of the record area
  int64_t recordBytes;                // size of the record area
  unsigned char* recordCursor;        // next free byte of the record area
  int64_t workCounter;                // cleared when the area is emptied and before its sort
  unsigned char* extraStart;          // the extra area, after the table
  int64_t extraBytes;                 // size of the extra area
  unsigned char* extraCursor;         // next free byte of the extra area
  int64_t extraUsed;                  // cleared when the area is emptied
  KatPartition* partitions;           // parts for parallel key building, made once per area
  void* stringDescriptor;             // the sorted string made from this area, or none
  int32_t shortestRecord;             // running minimum of key building; kRsaNoShortestRecord
  int64_t peakUse;                    // most bytes ever used: records + 8 per entry
  int32_t nullKeyFlag;                // a stored record's key held a null value
  int32_t* workArray;                 // tableCapacity + 1 slots of the area's clone set (kind 3)
  void* templateClone;                // the clone set's copy of the control's template object
  KeyCompareContext* keyWorkContext;  // private comparison context (not for layout kinds 3, 5)
  uint32_t cloneSet;                  // clone set of the record-processing objects, 0 none
  RecordStorageArea* next;            // next area of the chain
};

// How the areas of a chain are sized; the memory plan computes it.
struct RsaLayout {
  int64_t recordBytes;         // preferred record area size, a multiple of 8
  int32_t keyEntries;          // preferred key address entries
  int64_t minimumRecordBytes;  // fallback record area size, a multiple of 8
  int32_t minimumKeyEntries;   // entries of the fallback
  int64_t firstAreaLimit;      // record bytes the first area may fill (its last ones)
  int32_t largestCount;        // most areas phase 1 may reach by adding areas
  int32_t areaCount;           // areas to make
  uint32_t layoutKind;         // 3: a clone set per area; 3 and 5: no key work context
  double extraShare;           // fraction of the record area added as extra area
};

// The chain of memory loads, the front of the phase-1 state. Phase-1 control gives the five
// cursors their roles; in chain order they divide it into loads being written (fifth to
// fourth), sorted loads kept unwritten (fourth to third), loads being sorted (third to second),
// full loads waiting for their sort (second to first) and loads being filled or free (first on).
struct RsaChain {
  int32_t modeFlag;                  // 1 when the record build mode is 1
  int32_t areaCount;
  RecordStorageArea* firstArea;
  RecordStorageArea* fillCursor;     // first cursor
  RecordStorageArea* sortCursor;     // second cursor
  RecordStorageArea* sortedCursor;   // third cursor
  RecordStorageArea* keepCursor;     // fourth cursor
  RecordStorageArea* writeCursor;    // fifth cursor
  // The phase-1 read control's share: loads kept back from the input ring, and the first load
  // not yet given to the ring (cursor 0; none when every load has been given).
  int32_t reserveCount;
  RecordStorageArea* ringCursor;
};

// One part of an area for parallel key building. The first word links the node in a counted
// list while it waits in a queue of the parallel control.
struct KatPartition {
  KatPartition* queueLink;
  KeyAddress* sliceTableStart;
  int32_t sliceEntries;
  KeyAddress* sliceTableCursor;
  int32_t filledCount;
  unsigned char* sliceRecordStart;
  int64_t sliceRecordBytes;
  unsigned char* sliceRecordCursor;
  int64_t counter;
  int32_t shortestRecord;  // kRsaNoShortestRecord while none
  int32_t nullKeyFlag;
  KatPartition* next;      // the area's own list of its parts
};

// The memory plan's list of loads that still hold unwritten sorted strings when phase 1 ends.
struct RsaStringLoads {
  RecordStorageArea* first;
  int32_t count;
};

// Index of the parallel control's queue of free partitions.
constexpr int kKatFreePartitionQueue = 10;

// Allocates one area's memory: the preferred size (recordBytes + 8 x keyEntries + the integer
// part of recordBytes x extraShare), accepting the minimum one. Lays out record area, table and
// extra area; *recordBytesInOut becomes the record area's size. Returns 42, or 84 when not even
// the minimum could be had (outputs untouched then). A record size that is not a multiple of 8
// is an internal error ("VHRSAAT" 1 preferred, 2 minimum).
int vh_rsa_allocate(int64_t recordBytes, int64_t minimumRecordBytes, int32_t keyEntries,
                    int32_t minimumKeyEntries, int memoryKind, unsigned char** areaStart,
                    double extraShare, int64_t* recordBytesInOut, KeyAddress** tableStart,
                    int32_t* tableCapacity, unsigned char** extraStart, int64_t* extraBytes);

// As vh_rsa_allocate, but raises message 84 (inserts 1 and "VHRSAAL") at severity 1024.
int vh_rsa_allocate_or_fail(int64_t recordBytes, int64_t minimumRecordBytes, int32_t keyEntries,
                            int32_t minimumKeyEntries, int memoryKind, unsigned char** areaStart,
                            double extraShare, int64_t* recordBytesInOut, KeyAddress** tableStart,
                            int32_t* tableCapacity, unsigned char** extraStart,
                            int64_t* extraBytes);

// Makes layout->areaCount areas linked in order into *chain (first area and count only; the
// caller sets the cursors and the mode flag). Tolerant: on failure frees everything made and
// returns the status with *chain empty. Otherwise failures raise. Returns 42 on success.
int vh_rsa_chain_create(const RsaLayout* layout, int memoryKind, RsaChain* chain, int tolerant);
void vh_rsa_chain_create_or_fail(const RsaLayout* layout, int memoryKind, RsaChain* chain);
int vh_rsa_chain_create_tolerant(const RsaLayout* layout, int memoryKind, RsaChain* chain);

// Returns an area's allocation to the buffer allocator (the area record itself stays).
void vh_rsa_free(RecordStorageArea* area);

// Frees every area of a chain from first on: work array, template clone, key work context,
// allocation and the area record.
void vh_rsa_chain_free(RecordStorageArea* first);

// Returns the partitions of every area from first on to the shared pool and clears the lists.
void vh_rsa_chain_free_partitions(RecordStorageArea* first);

// Returns the partitions from the fourth cursor on, frees the areas from the fifth cursor on
// and clears the count, the first area and every cursor.
void vh_rsa_chain_reset(RsaChain* chain);

// The chain's cursor by its number: 1 fill, 2 sort, 3 sorted, 4 keep, 5 write.
RecordStorageArea** vh_rsa_chain_cursor(RsaChain* chain, int k);

// Moves the loads from the fifth cursor up to the third (unwritten sorted strings) onto the
// front of the plan's cleared string-load list, so it holds them in reverse chain order; the
// fourth and fifth cursors are left at the third.
void vh_phase1_keep_memory_strings(RsaChain* chain, RsaStringLoads* stringLoads);

// One of the parts vhPartitionKatAndRsa cuts an area into: where its record slice and its table
// slice begin, and how long they are (the last part takes the remainders).
struct PartitionShare {
  int64_t recordOffset;
  int64_t recordBytes;
  int64_t firstEntry;
  int64_t entries;
};
PartitionShare vh_partition_share(const RecordStorageArea* area, int32_t parts, int32_t index);

// Splits an area into parts parts of consecutive table and record slices (the last takes the
// remainders) and appends each to queues[kKatFreePartitionQueue]; the partition list is made on
// the first call and kept for later loads of the same area.
void vhPartitionKatAndRsa(RecordStorageArea* area, CountedList* queues, int parts);

// Re-divides an area between records and table by the ratio of table bytes to record bytes:
// the table gets T / (1 / ratio + 1) bytes in whole entries of T = record bytes + 8 x capacity.
// Clears the entry count and the work counter; the table follows the new record area.
void vh_rsa_apply_key_ratio(RecordStorageArea* area, double ratio);

// Memory reserved and never touched, over the areas from the fourth cursor to the chain's end.
int64_t vh_rsa_unused_bytes(const RsaChain* chain);

// Resets an area for its next load (cursors, counters, string descriptor, shortest record).
void vh_rsa_empty(RecordStorageArea* area);

// A growable table of 8-byte record pointers (the record input of sortwork strings).
struct PointerTable {
  KeyAddress* start;
  KeyAddress* cursor;
  int32_t capacity;
  int32_t count;
};

// Grows the table to capacity x growthFactor x 1.05 entries (integer part), at most maximum:
// nothing when growthOff is set; sets *stopGrowth when that is not larger than the capacity;
// otherwise allocates exactly the new size (memory kind 2), frees the old table and sets the
// capacity, *capacityCopy, start and cursor and clears the count. A failed allocation changes
// nothing.
void vh_grow_pointer_table(PointerTable* table, int growthOff, double growthFactor,
                           int32_t maximum, int32_t* stopGrowth, int32_t* capacityCopy);
