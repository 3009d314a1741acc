// The buffers a merge pass takes for its reads and writes, and the list of what a pass's set-up
// allocated so that it is freed at once when the pass ends or is planned again.
#pragma once

#include <cstdint>

#include "engine/sort/vhkeycmp.h"

struct IoRequest;

// One buffer: its block and size, where the next byte goes (starts at the block), a second
// position, its record pointer table when one was asked for, and its write in flight (none when
// no write is in flight: the buffer is not busy).
struct MergeBufferEntry {
  unsigned char* block;
  int64_t size;
  unsigned char* position;
  unsigned char* secondPosition;
  KeyAddress* records;
  int32_t recordCapacity;
  IoRequest* pendingWrite;
};

// A set of buffers: the count obtained, pointers to their blocks and their entries.
struct MergeBufferSet {
  int32_t count;
  unsigned char** blocks;
  MergeBufferEntry* entries;
};
