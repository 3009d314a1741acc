// Input files read through a mapping of their pages instead of copies into the engine's buffers.
//
// A mapped file can be cut short by another process while the engine reads it: a touch of a page
// the file no longer holds raises SIGBUS. Every mapping made here is registered, and the trap
// handler hands such a fault to vh_mapped_input_take_fault: the pages from the fault's to the
// mapping's end are replaced by zeros, the mapping is marked cut short, and the touch goes on. The
// reader asks vh_mapped_input_cut once it has used the pages (and before it trusts what it wrote
// from them) and stops the run with the read error when they were cut. A fault on any other
// address keeps the trap handler's own action.
#pragma once

#include <cstddef>
#include <cstdint>

struct MappedInput {
  const unsigned char* base = nullptr;  // byte `offset` of the file
  int64_t length = 0;
  int64_t offset = 0;   // of base in the file
  int fd = -1;          // the mapping's own descriptor of the file, to ask its size
  void* raw = nullptr;  // the mapping, from the page that holds `offset`
  size_t rawLength = 0;
  int32_t slot = -1;
};

enum MappedInputAdvice : int32_t {
  kMappedInputSequential = 1,  // read once front to back
  kMappedInputPopulate = 2,    // map every page at once (the file is read whole, soon)
};

// Maps `length` bytes of `fd` from `offset` read-only. False, with *map empty, when the file
// cannot be mapped (not a regular file, no room for another registered mapping, mmap refused) or
// must not be (the trap handlers are not installed: a cut file would end the process): the
// caller reads it as before.
bool vh_map_input(int fd, int64_t offset, int64_t length, int32_t advice, MappedInput* map);
// True when the file was cut short while it was mapped: a fault was taken on the mapping (the
// bytes from the cut on read as zeros), or the file now ends before the mapping does (a cut
// inside a page zeroes the rest of that page without a fault).
bool vh_mapped_input_cut(const MappedInput& map);
// Unmaps and unregisters; *map is empty after. Safe on an empty map.
void vh_unmap_input(MappedInput* map);

// For the SIGBUS trap handler, async-signal-safe: 1 when `address` lies in a registered mapping,
// whose pages from there on now read as zeros; 0 otherwise.
int vh_mapped_input_take_fault(const void* address);
