// Write activity of the sortwork directories; see vhSwDirActivity.h.
#include "engine/sort/vhSwDirActivity.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhswdir.h"

// Keeps a linked list of write statistics per directory in the sortwork set, and trims a sortwork
// file after a failed write. A node is found or added by directory name, counted up when a write
// starts and settled when it ends, which refreshes its cost. The cut does not touch that list; it
// works on the file's free extents and the set's free total.
int vh_sw_dir_equal(const char* a, int32_t aLength, const char* b, int32_t bLength) {
  if (a == nullptr) vhinterr("VHSWDIRACTIVITY", 70);
  if (b == nullptr) vhinterr("VHSWDIRACTIVITY", 71);
  return aLength == bLength && std::memcmp(a, b, static_cast<size_t>(aLength)) == 0 ? 1 : 0;
}

DirectoryActivity* vh_sw_dir_activity_add(const char* directory, SortworkDirectorySet* set) {
  const auto length = static_cast<int32_t>(std::strlen(directory));
  for (DirectoryActivity* a = set->activity; a != nullptr; a = a->next) {
    if (vh_sw_dir_equal(a->directory, static_cast<int32_t>(std::strlen(a->directory)), directory,
                        length) != 0) {
      return a;
    }
  }
  auto* node = static_cast<DirectoryActivity*>(vhgtmef(static_cast<int64_t>(sizeof(DirectoryActivity))));
  std::memset(node, 0, sizeof(DirectoryActivity));
  // The node keeps the caller's pointer, not a copy, so the text must live as long as the node.
  node->directory = directory;
  node->next = set->activity;
  set->activity = node;
  return node;
}

void vh_sw_dir_activity_start(DirectoryActivity* node) {
  ++node->writesInFlight;
  if (node->cost == 0) node->cost = 2147483646.0;
}

void vh_sw_dir_activity_done(DirectoryActivity* node, SortworkDirectorySet* set, double ticks,
                             double bytes, uint32_t status) {
  if (node == nullptr) return;
  if (status == kSwDeviceFull) {
    // A full directory leaves the choice; a new file there brings a new node.
    for (DirectoryActivity** at = &set->activity; *at != nullptr; at = &(*at)->next) {
      if (*at == node) {
        *at = node->next;
        break;
      }
    }
    return;
  }
  --node->writesInFlight;
  if (status == kSwSizeLimit) return;
  // The placeholder set by the start call gives way to a measured cost; while no bytes are
  // measured the cost stays 0 and the next start sets the placeholder again.
  if (node->cost == 2147483646.0) node->cost = 0;
  node->totalTicks += ticks;
  node->totalBytes += bytes;
  // For example, 30 ticks for 3 MiB in total give a cost of 10.
  if (node->totalBytes > 0) node->cost = node->totalTicks / (node->totalBytes / 1048576.0);
}

double vh_sw_cut_file(SortworkFile* file, uint64_t block, uint64_t count, uint32_t value,
                      SortworkDirectorySet* set, uint64_t* released) {
  vhsw_release_extent(file, block, count, set);
  if (file->highestBlock >= block) file->highestBlock = block - 1;
  uint64_t held = 0;
  FreeExtent** at = &file->freeExtents;
  while (*at != nullptr) {
    FreeExtent* run = *at;
    if (run->firstBlock + run->count <= block) {
      at = &run->next;
      continue;
    }
    // A run across the cut is split: with block 100, a run of 20 from 90 moves blocks 100 to 109
    // and keeps the 10 in front.
    const uint64_t from = run->firstBlock < block ? block : run->firstBlock;
    const uint64_t moved = run->firstBlock + run->count - from;
    vhswcat(from, moved, &file->heldBack);
    held += moved;
    if (from > run->firstBlock) {
      run->count = from - run->firstBlock;
      at = &run->next;
    } else {
      *at = run->next;
      void* p = run;
      vhfrmef(&p);
    }
  }
  set->freeBlocks -= static_cast<double>(held);
  file->status = value;
  vhsw_retire_file(file, set);
  *released = held;
  return set->freeBlocks;
}
