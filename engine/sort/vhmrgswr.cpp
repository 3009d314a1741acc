// The final pass over sortwork strings by key ranges; see vhmrgswr.h.
#include "engine/sort/vhmrgswr.h"

#include <algorithm>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhmpptype.h"
#include "engine/sort/vhmrgfr.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhmrgplc.h"
#include "engine/sort/vhmrgrng.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"
#include "engine/tasks/vhppctl.h"

// The road's own names, apart from those of the sources built with it in one unit.
namespace {
namespace sortwork_ranges {

// Fewer records than this merge serially: cutting them would cost more than it gains.
constexpr int64_t kLeastRecords = 2 * kFileRangeLeastRecords;
// A range's read buffer per input takes at least this much, else the pass merges serially.
constexpr int64_t kLeastReadBytes = 4096;

// The tables the road is described by, freed at the end however it ends.
struct RoadTables {
  void* block = nullptr;
  ~RoadTables() {
    if (block != nullptr) vhfrmef(&block);
  }
};

// Whether the run and its outputs are of the road's kind (before any string is looked at);
// *outputs: how many of fds it writes, places: where.
bool runQualifies(const SortRunState* run, const MergeControl* control, int* fds,
                  int64_t* places, int32_t* outputs) {
  if (!vh_range_merge_allowed(control) || vh_get_mpp_type() != 0) return false;
  if (control->keyClass != kKeyClassFixedBytes || run->variable != 0 || run->keyArea != nullptr ||
      run->keyAreaLength != 0 || run->tag != nullptr || run->recordLength <= 0)
    return false;
  const KeyDescList* keys = control->context.keys;
  const int32_t prefix = vh_record_prefix(run);
  const int32_t stored = std::max(run->recordLength, run->keyMinimum);
  for (int16_t p = 0; p < keys->partCount; ++p) {
    const KeyPart& part = keys->parts[p];
    if (part.length <= 0 || part.offset < -prefix || part.offset + part.length > stored)
      return false;
  }
  *outputs = vh_placed_targets(run, fds, places, kMostPlacedTargets);
  return *outputs > 0;
}

// Every piece of every string held in memory whole or on sortwork, uncompressed, its writes
// booked; at least one piece on sortwork (a pass held wholly in memory has its own road).
bool stringsQualify(SortString* const* strings, int32_t count, int32_t* pieces,
                    int32_t* segments, int64_t* records) {
  *pieces = 0;
  *segments = 0;
  *records = 0;
  bool onSortwork = false;
  for (int32_t i = 0; i < count; ++i) {
    for (const StringPiece* p = strings[i]->firstPiece; p != nullptr; p = p->next) {
      if (p->records == 0) continue;
      if (p->state == kPieceInMemory && p->area != nullptr &&
          p->area->entryCount == p->records) {
        ++*pieces;
        *records += p->records;
        continue;
      }
      if (p->state != kPieceOnSortwork || p->extents == nullptr) return false;
      onSortwork = true;
      for (const SortworkExtent* e = p->extents->first; e != nullptr; e = e->next) {
        if (e->file == nullptr || e->file->compressed != nullptr || e->request != nullptr ||
            e->writtenBlocks != e->blocks || e->nextBlock != e->firstBlock)
          return false;
        ++*segments;
      }
      ++*pieces;
      *records += p->records;
    }
  }
  return onSortwork;
}

}  // namespace sortwork_ranges
}  // namespace

bool vh_merge_sortwork_by_key_ranges(SortRunState* run, const MergeControl* control,
                                     SortString* const* strings, int32_t count, int64_t memory) {
  using namespace sortwork_ranges;
  int fds[kMostPlacedTargets];
  int64_t places[kMostPlacedTargets];
  int32_t outputs = 0;
  if (!runQualifies(run, control, fds, places, &outputs)) return false;
  int32_t pieces = 0;
  int32_t segmentCount = 0;
  int64_t total = 0;
  if (!stringsQualify(strings, count, &pieces, &segmentCount, &total) || total < kLeastRecords)
    return false;
  const int32_t workers = vhppctl_cpu_workers();
  // Each step's read buffers share at least three quarters of its part of the memory.
  if (memory <= 0 || memory / workers * 3 / 4 / pieces < kLeastReadBytes) return false;
  RoadTables tables;
  tables.block = vhgtmef_try(static_cast<int64_t>(sizeof(RangeSegment)) * segmentCount +
                             static_cast<int64_t>(sizeof(RangeInput)) * pieces +
                             static_cast<int64_t>(sizeof(int64_t) + sizeof(SortworkExtent*)) *
                                 segmentCount);
  if (tables.block == nullptr) return false;
  auto* segments = static_cast<RangeSegment*>(tables.block);
  auto* inputs = reinterpret_cast<RangeInput*>(segments + segmentCount);
  auto** extents = reinterpret_cast<SortworkExtent**>(inputs + pieces);
  const int32_t span = vh_record_prefix(run) + std::max(run->recordLength, run->keyMinimum);
  int32_t input = 0;
  int32_t segment = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (const StringPiece* p = strings[i]->firstPiece; p != nullptr; p = p->next) {
      if (p->records == 0) continue;
      if (p->state == kPieceInMemory) {
        inputs[input++] = RangeInput{nullptr, 0, p->records, p->area->tableStart};
        continue;
      }
      const int32_t first = segment;
      int64_t start = 0;
      for (SortworkExtent* e = p->extents->first; e != nullptr; e = e->next) {
        const int64_t bs = e->file->blockSize;
        const int64_t bytes = static_cast<int64_t>(e->blocks) * bs - e->padding;
        extents[segment] = e;
        segments[segment++] =
            RangeSegment{e->file->fd, static_cast<int64_t>(e->firstBlock - 1) * bs, bytes, start};
        start += bytes;
      }
      // A piece is its records and nothing else, or the road is not for it.
      if (start != p->records * span) return false;
      inputs[input++] = RangeInput{segments + first, segment - first, p->records, nullptr};
    }
  }
  const KeyDescList* keys = control->context.keys;
  const RangeFileMerge merge{inputs,          pieces,           span,   vh_record_prefix(run),
                             run->recordLength, keys->parts,    keys->partCount,
                             fds,             places,           outputs, memory,
                             1};
  RangeMergeFailure failure{};
  if (!vh_merge_stored_by_key_ranges(&merge, &failure)) return false;
  if (failure.target >= 0) vh_placed_failed(run, failure.target, failure.error);
  if (failure.input >= 0) {
    const RangeInput& in = inputs[failure.input];
    vhsw_raise_read_failure(extents[in.segments - segments + failure.segment]->file, failure.error);
  }
  vh_placed_written(run, total);
  return true;
}
