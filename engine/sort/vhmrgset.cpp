// Merge set-up services; see vhmrgset.h.
#include "engine/sort/vhmrgset.h"

#include "engine/records/vhblksz.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"

// Sums whole blocks and their unused tails over every piece in one pass, then compares the total
// with the free blocks; without a sortwork set or its directories it only counts.
int64_t vh_strings_sortwork_need(const SortString* first, SortworkSet* sortwork) {
  const int64_t b = vh_block_size();
  int64_t blocks = 0;
  int64_t waste = 0;
  for (const SortString* s = first; s != nullptr; s = s->next) {
    for (const StringPiece* piece = s->firstPiece; piece != nullptr; piece = piece->next) {
      // The area is tried first, so a piece in memory that also has extents is not counted twice.
      if (piece->state == kPieceInMemory && piece->area != nullptr) {
        const int64_t used = piece->area->recordCursor - piece->area->areaStart;
        const int64_t whole = (used + b - 1) / b;
        blocks += whole;
        waste += whole * b - used;
      } else if (piece->extents != nullptr) {
        for (const SortworkExtent* e = piece->extents->first; e != nullptr; e = e->next) {
          blocks += static_cast<int64_t>(e->blocks);
        }
      }
    }
  }
  if (sortwork == nullptr || sortwork->directories == nullptr) return blocks;
  // Tails are pooled across pieces: two pieces of one and a half blocks each give 4 blocks and one
  // block of waste, so 3 are wanted, though 4 is still answered.
  const double wanted = static_cast<double>(blocks - waste / b);
  const double free = sortwork->directories->freeBlocks;
  if (wanted > free) {
    sortwork->sortworkNeed = wanted - free;
    vhsw_extend_files(0, sortwork);
  }
  return blocks;
}
