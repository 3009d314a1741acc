// Sortwork space for the parallel phase-1 control; see vhswpar.h.
#include "engine/sort/vhswpar.h"

#include "engine/api/vherrframe.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"

namespace {

// Tries before the run gives up on a sortwork that keeps answering without room.
constexpr int kParallelExtentAttempts = 100000;

}  // namespace

void vhsw_get_extent_parallel(int64_t bytes, SortworkString** slot, SortworkSet* sortwork,
                              int32_t* exhausted) {
  SortworkDirectorySet* d = sortwork->directories;
  const int64_t blockSize = d->blockSize;
  // Rounds up to whole blocks: 10000 bytes at a block size of 4096 take 14095 / 4096 = 3 blocks.
  const auto blocks = static_cast<uint64_t>((bytes + blockSize - 1) / blockSize);
  const auto wanted = static_cast<double>(blocks);
  // A failed try leaves the string unchanged, so it can simply be repeated after space was made.
  for (int attempt = 0; vhsw_add_extent(blocks, d, slot) == 0; ++attempt) {
    if (attempt == kParallelExtentAttempts) vhperr_raise(kMsgWorkSpaceExhausted, 1024, 0);
    if (sortwork->sortworkNeed < wanted) sortwork->sortworkNeed = wanted;
    if (*exhausted != 0) {
      // With a need of 500 and 3 blocks wanted, the need drops to 3 first; if that is exhausted
      // too, the two are equal and the else branch runs.
      if (sortwork->sortworkNeed > wanted) {
        sortwork->sortworkNeed = wanted;
        vhsw_reactivate_files(d);
      } else {
        vhsw_out_of_space(sortwork);
      }
      *exhausted = 0;
    }
    // Exhaustion only ends this loop; the extent is tried again before the flag is acted on.
    while (sortwork->sortworkNeed > 0 && *exhausted == 0) {
      if (vhsw_make_space(0, sortwork) == kMsgWorkSpaceExhausted) *exhausted = 1;
    }
  }
}
