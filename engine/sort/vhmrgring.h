// The input buffer ring of a merge pass over sortwork strings. Every read region of the pass is
// a record-set node: a carry area for an unfinished record, the data a read fills and the table
// of record addresses cut from it. A string holds one node as its current block and at most one
// more that is being read ahead; the nodes no string holds wait on the free-set list.
//
// The forecast list orders the strings that still have data to read by the key of the last
// record of their current block. The merge takes records in key order, so the string at the
// forecast's head uses up its block first: a free node is given to the first string of the
// forecast that has no read ahead yet, and its next block is read there by an I/O worker while
// the merge goes on. Nodes and forecast entries are made once per pass; nothing is allocated per
// block or record.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"

struct SortworkDirectorySet;
struct SortworkRequest;
struct SortworkString;

// One read region and the record addresses cut from it.
struct MergeRecordSetNode {
  unsigned char* data;        // where a read puts its bytes; the carry area lies in front
  int64_t room;               // bytes one read may fill (whole blocks)
  KeyAddress* table;
  int32_t tableCapacity;
  int32_t input;              // the string that holds the node, -1 while it is free
  int32_t finished;           // its records are used up (it is on the free-set list)
  MergeRecordSetNode* next;   // in the free-set list
};

// A string's place in the forecast: the last record of its current block.
struct ForecastNode {
  int32_t input;
  const unsigned char* lastRecord;
  ForecastNode* next;
};

struct MergeBufferRing {
  MergeRecordSetNode* sets;   // every node of the pass
  int32_t setCount;
  MergeRecordSetNode* freeSets;
  int32_t freeSetCount;
  ForecastNode* nodes;        // one per string of the pass, in the forecast or free
  int32_t inputCount;
  ForecastNode* forecast;     // ascending by last record
  int32_t forecastCount;
  ForecastNode* freeNodes;
  int32_t freeNodeCount;
  const KeyCompareContext* context;  // orders the last records
};

// Makes the ring over setCount nodes (all free, their regions already filled in by the caller)
// and inputs forecast entries (all free); records are ordered by context.
void vh_ring_init(MergeBufferRing* ring, MergeRecordSetNode* sets, int32_t setCount,
                  ForecastNode* nodes, int32_t inputs, const KeyCompareContext* context);

// Takes the first node of the free-set list for input; none when the list is empty.
MergeRecordSetNode* vh_ring_take_set(MergeBufferRing* ring, int32_t input);

// Marks a node's records used up and puts it at the front of the free-set list.
void vh_ring_return_set(MergeBufferRing* ring, MergeRecordSetNode* set);

// Moves input's entry out of the forecast (to the free entries); with a last record (a string
// that still has data to read) puts it back before the first entry whose last record does not
// order lower, so that the list stays in ascending order of last records.
void vh_forecast_input(int32_t input, const unsigned char* lastRecord, MergeBufferRing* ring);

// The first string of the forecast for which skip answers false; -1 when there is none.
template <class Skip>
int32_t vh_forecast_first(const MergeBufferRing* ring, const Skip& skip) {
  for (const ForecastNode* f = ring->forecast; f != nullptr; f = f->next) {
    if (!skip(f->input)) return f->input;
  }
  return -1;
}

// At the end of a pass: every node whose records are used up leaves the free-set list (its
// count drops by one) and loses its region, which the pass's allocations free. Answers the
// nodes released.
int32_t vh_release_record_sets(MergeBufferRing* ring);

// Takes a finished read of a sortwork string into its region: waits for the transfer, books it
// (an extent read to its end gives its blocks back; the string is freed and *string cleared
// after its last extent) and answers the data bytes the region received: the bytes the read was
// started for (its extent's padding left out), less what the transfer did not deliver.
int64_t vhsortwork_process_read(SortworkString** string, SortworkRequest* request, int64_t bytes,
                                SortworkDirectorySet* directories);
