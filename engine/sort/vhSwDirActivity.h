// Write activity of the sortwork directories: one node per directory, the writes in flight on
// it, its measured totals and the cost (ticks per MiB) the extent choice balances on; and the
// cut of a sortwork file whose write failed for lack of space.
#pragma once

#include <cstdint>

struct DirectoryActivity;
struct SortworkDirectorySet;
struct SortworkFile;

// Two directory names are equal when their lengths and texts are; a missing name is internal
// error "VHSWDIRACTIVITY" 70 (first) or 71 (second).
int vh_sw_dir_equal(const char* a, int32_t aLength, const char* b, int32_t bLength);

// The directory's node in the set's list, added zero-filled at the front when it has none.
DirectoryActivity* vh_sw_dir_activity_add(const char* directory, SortworkDirectorySet* set);

// One more write on the directory; a cost of exactly 0 becomes 2147483646 so that a directory
// nothing was measured on yet is chosen last among the idle ones.
void vh_sw_dir_activity_start(DirectoryActivity* node);

// A write on the directory ended with status: 11 (the device is full) removes the node from the
// list; otherwise one write less, and unless 520 (size limit) the ticks and bytes are added to
// the totals and the cost becomes ticks / (bytes / 1 MiB).
void vh_sw_dir_activity_done(DirectoryActivity* node, SortworkDirectorySet* set, double ticks,
                             double bytes, uint32_t status);

// Cuts a file at the failed extent [block, block + count): its blocks are given back, the file's
// highest block becomes at most block - 1, every free block from block on is held back until the
// files are reactivated (the set's free total drops by them), the file's status becomes value
// and it is retired. Answers the set's new free total; *released the blocks held back.
double vh_sw_cut_file(SortworkFile* file, uint64_t block, uint64_t count, uint32_t value,
                      SortworkDirectorySet* set, uint64_t* released);
